/*
 * Checks how net::SocketAddress tells IPv4 literals from host names and what it keeps once a name
 * is resolved, and that net::ByteBuffer writes numbers with the high byte first and reads them
 * back.
 */
#include "net/socket_address.h"

#include "net/byte_buffer.h"

#include <gtest/gtest.h>

namespace {

TEST(SocketAddress, TakesDottedTextsAsAddressesAndOtherTextsAsNames) {
  const net::SocketAddress literal("10.1.2.3", 5222);
  // The first octet is the highest byte: 10, 1, 2, 3 become 0a, 01, 02, 03.
  EXPECT_EQ(literal.ip(), 0x0a010203u);
  EXPECT_TRUE(literal.hostname().empty());
  EXPECT_EQ(literal.ToString(), "10.1.2.3:5222");

  net::SocketAddress named("chat.example.org", 80);
  EXPECT_TRUE(named.IsUnresolved());
  EXPECT_EQ(named.HostAsString(), "chat.example.org");
  // Setting the address keeps the name, so ToString still prints the name while IPAsString prints
  // the address.
  named.SetResolvedIP(0x7f000001);
  EXPECT_EQ(named.ToString(), "chat.example.org:80");
  EXPECT_EQ(named.IPAsString(), "127.0.0.1");

  EXPECT_TRUE(net::SocketAddress().IsNil());
  uint32_t ip = 0;
  // Three octets are too few, and 300 does not fit in one.
  EXPECT_FALSE(net::SocketAddress::StringToIP("10.1.2", &ip));
  EXPECT_FALSE(net::SocketAddress::StringToIP("10.1.2.300", &ip));
}

TEST(SocketAddress, ResolvesLocalhostWithoutTheNetwork) {
  net::SocketAddress address("localhost", 1);
  ASSERT_TRUE(address.ResolveIP());
  EXPECT_EQ(address.IPAsString(), "127.0.0.1");
}

TEST(ByteBuffer, ReadsBackWhatWasWrittenInNetworkOrder) {
  net::ByteBuffer buffer;
  buffer.WriteUInt8(5);
  buffer.WriteUInt16(0x1234);
  buffer.WriteUInt32(0xdeadbeef);
  buffer.WriteString("ok");
  // Nine bytes are 1 + 2 + 4 for the numbers and 2 for the text, so WriteString adds neither
  // length nor terminator.
  EXPECT_EQ(buffer.View(), std::string("\x05\x12\x34\xde\xad\xbe\xef"
                                       "ok",
                                       9));
  uint8_t a = 0;
  uint16_t b = 0;
  uint32_t c = 0;
  std::string d;
  ASSERT_TRUE(buffer.ReadUInt8(&a) && buffer.ReadUInt16(&b) && buffer.ReadUInt32(&c));
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 0x1234);
  EXPECT_EQ(c, 0xdeadbeefu);
  EXPECT_FALSE(buffer.ReadString(&d, 3)) << "too few bytes: nothing is taken";
  ASSERT_TRUE(buffer.ReadString(&d, 2));
  EXPECT_EQ(d, "ok");
  EXPECT_EQ(buffer.Length(), 0u);
}

}  // namespace
