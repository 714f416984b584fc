#pragma once

#include <mutex>
#include <unordered_map>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace vexlo::sandbox {

// The TLS connections the listeners hold, so that a stop can end them all at once. Without that, the
// HTTP library's workers finish on their own clocks: an idle keep-alive connection after its keep-alive
// time (5 s), a half-sent request after its read time limit (30 s).
class OpenConnections {
public:
    // Follows every connection that the context's listener accepts from now on.
    void watch(SSL_CTX* context);
    // Shuts every connection's socket both ways (the library still closes it), and every one whose
    // handshake starts from now on. The handlers then see the client gone and their workers end.
    void closeAll();

private:
    void added(const SSL* ssl, int fd);
    void removed(const SSL* ssl);
    static void onInfo(const SSL* ssl, int where, int ret);
    static void onFree(void* parent, void* ptr, struct crypto_ex_data_st* ad, int index, long argl, void* argp);
    struct Indexes {
        int context;
        int connection;
    };
    static const Indexes& indexes();

    std::mutex m_mutex;
    std::unordered_map<const SSL*, int> m_sockets;
    bool m_closing = false;
};

} // namespace vexlo::sandbox
