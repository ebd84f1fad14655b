/*
 * Frames TDS traffic both ways. ReadMessage joins a client's packets into one Message and checks
 * each 8-byte header. PacketStream cuts an outgoing payload into packets of at most the negotiated
 * size and numbers them from 1 within each message. SendReply wraps one PacketStream around a
 * single whole payload.
 */
#include "packet.h"

#include <array>
#include <string>

#include "protocol_error.h"

namespace standin::tds {
namespace {

constexpr std::size_t kHeaderSize = 8;
constexpr std::uint8_t kEndOfMessage = 0x01;
// Set on the last packet of a message its client gave up sending (it cancels
// and sends an ATTENTION next): the message is to be dropped unread.
constexpr std::uint8_t kIgnoreMessage = 0x02;

// kReply is not listed, so a client packet with the server's reply type is rejected as unknown.
bool IsKnownType(std::uint8_t type) {
  switch (static_cast<PacketType>(type)) {
    case PacketType::kSqlBatch:
    case PacketType::kRpc:
    case PacketType::kAttention:
    case PacketType::kBulkLoad:
    case PacketType::kTransactionManager:
    case PacketType::kLogin7:
    case PacketType::kSspi:
    case PacketType::kPrelogin:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Headers are read one at a time. A close before the first header of the current message gives
// nullopt. A close after that header throws, because part of a message has already been read.
std::optional<Message> ReadMessage(Socket& socket) {
  std::optional<Message> message;
  while (true) {
    std::array<std::uint8_t, kHeaderSize> header;
    if (!socket.ReadExact(header)) {
      if (message) throw ConnectionLost("connection closed inside a message");
      return std::nullopt;
    }
    std::uint8_t type = header[0];
    std::uint8_t status = header[1];
    // Bytes 2 and 3 hold the packet length, header included, high byte first: 0x10 0x00 gives
    // 4096, which leaves a 4088-byte body.
    std::size_t length = (header[2] << 8) | header[3];
    if (!IsKnownType(type)) throw ProtocolError("unknown packet type " + std::to_string(type));
    if (length < kHeaderSize || length > kMaxPacketSize) {
      throw ProtocolError("packet length " + std::to_string(length) + " out of range");
    }
    if (!message) {
      message = Message{static_cast<PacketType>(type), {}};
    } else if (message->type != static_cast<PacketType>(type)) {
      throw ProtocolError("packet type changed inside a message");
    }
    std::size_t body = length - kHeaderSize;
    // The size is checked before the resize, so an oversized message never grows the buffer.
    if (message->payload.size() + body > kMaxMessageSize) throw ProtocolError("request too large");
    std::size_t start = message->payload.size();
    message->payload.resize(start + body);
    if (body > 0 && !socket.ReadExact(std::span(message->payload).subspan(start))) {
      throw ConnectionLost("connection closed inside a packet");
    }
    if (!(status & kEndOfMessage)) continue;
    if (!(status & kIgnoreMessage)) return message;
    // An ignored message is thrown away, and the loop starts over with a fresh message.
    message.reset();
  }
}

void PacketStream::Append(std::span<const std::uint8_t> bytes) {
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  // Keep at least one byte back so the final packet is never empty.
  std::size_t sent = 0;
  // Example: with body_max_ at 4088, appending 10000 bytes sends two full packets and keeps 1824
  // bytes pending. Exactly 4088 pending bytes are also kept, for Finish to send.
  while (pending_.size() - sent > body_max_) {
    Send(std::span(pending_).subspan(sent, body_max_), false);
    sent += body_max_;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(sent));
}

void PacketStream::Finish() {
  Send(pending_, true);
  pending_.clear();
  // The next message numbers its packets from 1 again.
  packet_id_ = 1;
}

void PacketStream::Send(std::span<const std::uint8_t> body, bool last) {
  std::size_t length = body.size() + kHeaderSize;
  std::array<std::uint8_t, kHeaderSize> header = {
      static_cast<std::uint8_t>(type_),
      static_cast<std::uint8_t>(last ? kEndOfMessage : 0),
      static_cast<std::uint8_t>(length >> 8),
      static_cast<std::uint8_t>(length),
      static_cast<std::uint8_t>(spid_ >> 8),
      static_cast<std::uint8_t>(spid_),
      packet_id_++,
      0};
  // packet_ is refilled for each packet so the header and body go out in one WriteAll. packet_id_
  // is a byte, so on long messages it wraps from 255 to 0.
  packet_.assign(header.begin(), header.end());
  packet_.insert(packet_.end(), body.begin(), body.end());
  socket_.WriteAll(packet_);
}

void SendReply(Socket& socket, std::span<const std::uint8_t> payload, std::uint32_t packet_size,
               std::uint16_t spid, PacketType type) {
  PacketStream stream(socket, packet_size, spid, type);
  stream.Append(payload);
  stream.Finish();
}

}  // namespace standin::tds
