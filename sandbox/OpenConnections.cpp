#include "OpenConnections.h"

#include <openssl/ssl.h>

#include <sys/socket.h>

namespace vexlo::sandbox {

const OpenConnections::Indexes& OpenConnections::indexes() {
    // A context and each of its connections keep the set they belong to. The free callback runs as OpenSSL
    // frees a connection, before the HTTP library closes its socket, so a socket in the set is never one
    // the system has handed out again meanwhile.
    static const Indexes kIndexes{SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr),
                                  SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, &OpenConnections::onFree)};
    return kIndexes;
}

void OpenConnections::watch(SSL_CTX* context) {
    SSL_CTX_set_ex_data(context, indexes().context, this);
    SSL_CTX_set_info_callback(context, &OpenConnections::onInfo);
}

void OpenConnections::onInfo(const SSL* ssl, int where, int) {
    if (!(where & SSL_CB_HANDSHAKE_START))
        return;
    auto* self = static_cast<OpenConnections*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), indexes().context));
    const int fd = SSL_get_fd(ssl);
    if (!self || fd < 0)
        return;
    SSL_set_ex_data(const_cast<SSL*>(ssl), indexes().connection, self);
    self->added(ssl, fd);
}

void OpenConnections::onFree(void* parent, void* ptr, crypto_ex_data_st*, int, long, void*) {
    if (ptr)
        static_cast<OpenConnections*>(ptr)->removed(static_cast<const SSL*>(parent));
}

void OpenConnections::added(const SSL* ssl, int fd) {
    std::lock_guard lock(m_mutex);
    m_sockets[ssl] = fd;
    if (m_closing)
        ::shutdown(fd, SHUT_RDWR);
}

void OpenConnections::removed(const SSL* ssl) {
    std::lock_guard lock(m_mutex);
    m_sockets.erase(ssl);
}

void OpenConnections::closeAll() {
    std::lock_guard lock(m_mutex);
    m_closing = true;
    for (const auto& [ssl, fd] : m_sockets)
        ::shutdown(fd, SHUT_RDWR);
}

} // namespace vexlo::sandbox
