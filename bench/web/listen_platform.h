// The preview server's few calls that differ between Linux and Windows: reading an IPv4
// address as the system does, and making the listening port the server's own.
#pragma once

#include <boost/asio/ip/tcp.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace bench::web {

// The IPv4 address in dotted form that `text` is, in host byte order; none for any other text.
std::optional<uint32_t> ipv4_address(const std::string& text);

// Before bind: a port another server listens on is refused, never shared with it. Linux
// shares none (SO_REUSEADDR there only lets a restart bind past connections closing);
// Windows shares one under SO_REUSEADDR, so there the port is claimed whole
// (SO_EXCLUSIVEADDRUSE) and SO_REUSEADDR is never set.
void claim_port(boost::asio::ip::tcp::acceptor& acceptor, boost::system::error_code& ec);

}  // namespace bench::web
