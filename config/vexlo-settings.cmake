# Build settings. The values in the repository are the local sandbox's; a release build passes its own
# file with -DVEXLO_SETTINGS_FILE=/path/to/settings.cmake.
set(VEXLO_SETTINGS_FILE "" CACHE FILEPATH "A settings file that replaces the sandbox values")

set(VEXLO_WEB_BASE_URL "https://www.vexlo.localhost:8443")
set(VEXLO_APP_API_BASE_URL "https://app.vexlo.localhost:8443")
set(VEXLO_PASSPORT_BASE_URL "https://passport.vexlo.localhost:8443")
set(VEXLO_COOKIE_DOMAIN ".vexlo.localhost")
# Hosts that are the service's own web pages: they get the ticket cookie and may use the web bridge.
set(VEXLO_OWN_HOSTS "www.vexlo.localhost;app.vexlo.localhost;passport.vexlo.localhost")
set(VEXLO_RSA_PUBLIC_KEY_FILE "${CMAKE_CURRENT_LIST_DIR}/sandbox-keys/rsa_public.pem")
set(VEXLO_STREAM_KEY "kV7#pQ2mZx9!rT4wLs8@nB3yHc6+dF1gJu5-eA0iOq*Wv2^Ym7")
set(VEXLO_SERVICE_APP_KEY "vexlo-sandbox-appkey")
set(VEXLO_QQ_APP_ID "sandbox-qq-id")
set(VEXLO_QQ_APP_SECRET "sandbox-qq-secret")
set(VEXLO_WECHAT_APP_ID "sandbox-wechat-id")
set(VEXLO_WECHAT_APP_SECRET "sandbox-wechat-secret")
set(VEXLO_WEIBO_APP_ID "sandbox-weibo-id")
set(VEXLO_WEIBO_APP_SECRET "sandbox-weibo-secret")
set(VEXLO_HOTLINE "400-000-0000")
# Shown on the About screen, copied for pasting in the messaging apps.
set(VEXLO_WECHAT_PUBLIC_ACCOUNT "vexlo_sandbox")
set(VEXLO_QQ_GROUP "100000001")
set(VEXLO_SHARE_REDIRECT_URL "https://www.vexlo.localhost:8443")
# The microblog's web share page; the sandbox's outside site stands in for it.
set(VEXLO_WEIBO_SHARE_URL "https://other.localhost:8443/share")
# Lets tests and scripts/run move the endpoints to another port and trust the sandbox's own CA
# (VEXLO_PORT, VEXLO_EXTRA_CA). A release settings file turns it off.
set(VEXLO_ALLOW_SANDBOX_OVERRIDES ON)

if(VEXLO_SETTINGS_FILE)
    include(${VEXLO_SETTINGS_FILE})
endif()
