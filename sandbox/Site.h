#pragma once

#include <string>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace vexlo::sandbox {

// One host's routes. handle() answers the request and returns true, or returns false when the host
// has no such route.
class Site {
public:
    explicit Site(int port) : m_port(port) {}
    virtual ~Site() = default;
    virtual bool handle(const httplib::Request& req, httplib::Response& res) = 0;

    std::string webBase() const { return origin("www.vexlo.localhost"); }
    std::string origin(const std::string& host) const { return "https://" + host + ":" + std::to_string(m_port); }
    // Replaces the seed's web-base placeholder by this run's web origin.
    std::string withOrigins(std::string text) const;

protected:
    int m_port;
};

} // namespace vexlo::sandbox
