#pragma once
// Internal to net/: the event-loop side of the transport. Only ws_transport.cpp sees Beast and
// Asio; the classes reach their loop through these calls.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace mirelune {
class NetworkHost;
class NetworkClient;

namespace ws_detail {

struct Loop;

std::shared_ptr<Loop> make_loop();
// Network thread: runs the loop until nothing is left to do (or halt).
void run(Loop& loop);
// Any thread: hands stop() over to the loop (normal close of the open session, and the end of an
// attempt under way); does not wait.
void post_stop(Loop& loop);
// Any thread: the open session's sender looks at its queue now instead of at the end of its nap.
void post_wake_sender(Loop& loop);
// Any thread: makes run() return as soon as possible.
void halt(Loop& loop);

// Network thread, before run(): arm the first operations of each side.
void start_host_server(Loop& loop, NetworkHost& host, std::uint64_t gen);
void start_client_attempt(Loop& loop, NetworkClient& client, std::uint64_t gen);

// The readable name of an exception's type, for the log lines' {kind}.
std::string error_kind(const std::exception& e);

}  // namespace ws_detail
}  // namespace mirelune
