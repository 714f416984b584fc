#pragma once

#include "FaultTable.h"

#include <chrono>
#include <functional>
#include <string>

namespace httplib {
struct Request;
}

namespace vexlo::sandbox {

// A reply the sandbox writes onto the TLS connection itself, byte for byte, for faults the HTTP
// library cannot make: a body that stops short of its length or its last chunk, a body that
// trickles, a body too large to hold. The connection is closed afterwards (a clean close: the
// client must tell a short body from a whole one by the framing alone).
class RawReply {
public:
    // Sleeps; false when the sandbox stops meanwhile.
    using Pause = std::function<bool(std::chrono::milliseconds)>;

    static void send(const FaultTable::Fault& fault, const httplib::Request& req, const Pause& pause);

    // The body of a "msgBytes" fault: {"code":1,"msg":"…"} with at least `msgBytes` bytes of text.
    static std::string bigMessageBody(long long msgBytes);
};

} // namespace vexlo::sandbox
