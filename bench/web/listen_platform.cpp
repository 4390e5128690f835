/*
 * Wraps the two system calls that need the platform's own headers or options: text to an IPv4
 * number, and the option set on a listening socket before it is bound.
 */
#include "bench/web/listen_platform.h"

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#endif

namespace bench::web {

std::optional<uint32_t> ipv4_address(const std::string& text) {
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) != 1) return std::nullopt;
    return ntohl(v4.s_addr);
}

void claim_port(boost::asio::ip::tcp::acceptor& acceptor, boost::system::error_code& ec) {
#if defined(_WIN32)
    BOOL exclusive = TRUE;
    if (setsockopt(acceptor.native_handle(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
                   sizeof exclusive) != 0) {
        ec = boost::system::error_code(WSAGetLastError(), boost::asio::error::get_system_category());
    }
#else
    acceptor.set_option(boost::asio::ip::tcp::acceptor::reuse_address(true), ec);
#endif
}

}  // namespace bench::web
