// Wire format of the network-service pipe: frames of a 32-bit command, a 32-bit
// payload length and the payload; all integers little-endian.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

enum OrbsysRequestCode : uint32_t {
  LCOMMAND_CLIENT_START = 1,
  LCOMMAND_CONNECT_REQUEST = 2,
  LCOMMAND_DISCONNECT_REQUEST = 3,
  LCOMMAND_GAME_START_REQUEST = 4,
  LCOMMAND_GAME_END_REQUEST = 5,
  LCOMMAND_GAME_END_CONTINUE = 6,
  LCOMMAND_EVENT_DOWNLOAD_REQUEST = 7,
  LCOMMAND_EVENT_REQUEST_REQUEST = 8,
  LCOMMAND_CARD_SELECT_REQUEST = 9,
  LCOMMAND_CARD_INSERT_REQUEST = 10,
  LCOMMAND_CARD_UPDATE_REQUEST = 11,
  LCOMMAND_CARD_BUYS_ITEM_REQUEST = 12,
  LCOMMAND_CARD_TAKEOVER_REQUEST = 13,
  LCOMMAND_CARD_FORCE_TAKEOVER_REQUEST = 14,
  LCOMMAND_CARD_DECREASE_REQUEST = 15,
  LCOMMAND_CARD_REISSUE_TEST_REQUEST = 16,
  LCOMMAND_CARD_REISSUE_REQUEST = 17,
  LCOMMAND_CARD_PLAYED_LIST_REQUEST = 18,
  LCOMMAND_RANKING_DATA_REQUEST = 19,
  LCOMMAND_LOCALNW_INFO_REQUEST = 20,
  LCOMMAND_GLOBALADDR_REQUEST = 21,
  LCOMMAND_ECHO_REQUEST = 22,
  LCOMMAND_ADAPTER_INFO_REQUEST = 23,
  LCOMMAND_SERVICE_VERSION_REQUEST = 24,
  LCOMMAND_DHCP_RENEW_REQUEST = 25,
  LCOMMAND_HTTPACCESS_GET_REQUEST = 26,
  LCOMMAND_HTTPACCESS_POST_REQUEST = 27,
  LCOMMAND_UPLOAD_CONFIG_REQUEST = 28,
  LCOMMAND_INCOME_START_REQUEST = 29,
  LCOMMAND_INCOME_END_REQUEST = 30,
  LCOMMAND_INCOME_CONTINUE_REQUEST = 31,
  LCOMMAND_SET_INCOME_MODE_REQUEST = 32,
  LCOMMAND_CLIENT_END = 255,
};

enum OrbsysReplyCode : uint32_t {
  SCOMMAND_NW_ERROR = 257,
  SCOMMAND_CERT_ERROR = 258,
  SCOMMAND_NWRECOVER_NOTICE = 259,
  SCOMMAND_SOON_MAINTENANCE_NOTICE = 260,
  SCOMMAND_LINKUP_NOTICE = 261,
  SCOMMAND_LINKLOCAL_MODE_NOTICE = 262,
  SCOMMAND_CERT_INIT_NOTICE = 263,
  SCOMMAND_CERT_REGULAR_NOTICE = 264,
  SCOMMAND_EFFECTIVE_EVENT_NOTICE = 265,
  SCOMMAND_INEFFECTIVE_EVENT_NOTICE = 266,
  SCOMMAND_DHCP_RENEW_START = 267,
  SCOMMAND_DHCP_COMPLETE_NOTICE = 268,
  SCOMMAND_CLIENT_START_REPLY = 269,
  SCOMMAND_CONNECT_REPLY = 270,
  SCOMMAND_DISCONNECT_REPLY = 271,
  SCOMMAND_GAME_STATUS_REPLY = 272,
  SCOMMAND_CARD_SELECT_REPLY = 273,
  SCOMMAND_CARD_INSERT_REPLY = 274,
  SCOMMAND_CARD_UPDATE_REPLY = 275,
  SCOMMAND_CARD_BUYS_ITEM_REPLY = 276,
  SCOMMAND_CARD_TAKEOVER_REPLY = 277,
  SCOMMAND_CARD_DECREASE_REPLY = 278,
  SCOMMAND_CARD_REISSUE_TEST_REPLY = 279,
  SCOMMAND_CARD_REISSUE_REPLY = 280,
  SCOMMAND_CARD_PLAYED_LIST_REPLY = 281,
  SCOMMAND_RANKING_DATA_REPLY = 282,
  SCOMMAND_LOCALNW_INFO_REPLY = 283,
  SCOMMAND_LOCALNW_INFO_NOTICE = 284,
  SCOMMAND_GLOBALADDR_REPLY = 285,
  SCOMMAND_ECHO_REPLY = 286,
  SCOMMAND_ADAPTER_INFO_REPLY = 287,
  SCOMMAND_SERVICE_VERSION_REPLY = 288,
  SCOMMAND_HTTPACCESS_START = 289,
  SCOMMAND_HTTPACCESS_REPLY = 290,
  SCOMMAND_UPLOAD_CONFIG_REPLY = 291,
  SCOMMAND_INCOME_STATUS_REPLY = 292,
  SCOMMAND_SET_INCOME_MODE_REPLY = 293,
  SCOMMAND_CLIENT_END = 511,
};

namespace orbsys {

constexpr size_t kHeaderSize = 8;
constexpr size_t kReadChunk = 4096;
// Largest message taken from the peer; anything bigger is discarded unread.
constexpr size_t kMaxMessage = 1 << 20;

constexpr size_t kCardIdSize = 16;
constexpr size_t kCertStatusSize = 120;
constexpr size_t kCertDataSize = 1032;
constexpr size_t kAdapterRecordSize = 228;
constexpr size_t kAdapterInfoSize = 232;
constexpr size_t kEchoSize = 84;
constexpr size_t kEventEntrySize = 2056;
constexpr size_t kLocalNwEntrySize = 72;
constexpr size_t kClientStartSize = 300;
constexpr size_t kProgramPathSize = 261;
constexpr size_t kVersionOffset = 265;
constexpr size_t kVersionFieldSize = 33;

constexpr const char* kLibraryVersion = "2.56 2011/07/19";

// Layout of the certification status block and of the adapter record as the
// operator menu reads them.
namespace certblock {
constexpr size_t kShopId = 0, kShopName = 4, kShopAddress = 35, kTicket = 68, kPrefecture = 101;
}
namespace adapter {
constexpr size_t kDhcp = 0, kGateway = 4, kAddress = 36, kMask = 68, kDhcpServer = 100, kDns = 132,
                 kMac = 164, kTextSize = 32;
}

inline uint32_t getU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline int32_t getI32(const uint8_t* p) { return static_cast<int32_t>(getU32(p)); }
inline void putU32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
inline void appendU32(std::vector<uint8_t>& v, uint32_t x) {
  size_t n = v.size();
  v.resize(n + 4);
  putU32(&v[n], x);
}
inline void appendBytes(std::vector<uint8_t>& v, const void* p, size_t n) {
  if (n) v.insert(v.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
}

// A complete frame: header followed by the payload.
std::vector<uint8_t> makeFrame(uint32_t code, const void* payload, size_t size);

// A 16-byte card-id field from a text (cut or zero-padded).
void putCardId(uint8_t* field, const char* cardId);

// Payload of a text request field pair {length counting the NUL, text}.
void appendText(std::vector<uint8_t>& v, const char* text);

// Callback kind of a reply code (255 for codes outside the table).
int replyKind(uint32_t code);

// Smallest payload a reply of this code may carry (fixed layouts only).
size_t replyMinPayload(uint32_t code);

// True for the known request codes.
bool isRequestCode(uint32_t code);

// Payload size of a fixed-size request; 0 for none, SIZE_MAX for variable ones.
size_t requestPayloadSize(uint32_t code);

}  // namespace orbsys
