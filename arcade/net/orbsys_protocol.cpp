/*
 * Builds the frames and payload fields of the service protocol and holds its tables of kinds and
 * sizes. makeFrame puts a header before a finished payload, whose card and text fields come from
 * putCardId and appendText. The lookups work on the code alone: they turn a reply code into its
 * callback kind and give the payload size that belongs to a code.
 */
#include "arcade/net/orbsys_protocol.h"

namespace orbsys {

// The code goes to offset 0 and the payload size, without the header, to offset 4. The payload may
// be null when size is 0.
std::vector<uint8_t> makeFrame(uint32_t code, const void* payload, size_t size) {
  std::vector<uint8_t> f(kHeaderSize + size);
  putU32(&f[0], code);
  putU32(&f[4], static_cast<uint32_t>(size));
  if (size) std::memcpy(&f[kHeaderSize], payload, size);
  return f;
}

// `field` must have room for kCardIdSize bytes. A shorter id is padded with zeros, a longer one is
// cut, and a full one has no terminator.
void putCardId(uint8_t* field, const char* cardId) {
  std::memset(field, 0, kCardIdSize);
  if (!cardId) return;
  size_t n = strnlen(cardId, kCardIdSize);
  std::memcpy(field, cardId, n);
}

void appendText(std::vector<uint8_t>& v, const char* text) {
  if (!text) {
    appendU32(v, 0);
    return;
  }
  // The length counts the terminator: "abc" is written as 4 and four bytes, while null is a bare
  // 0, so null and an empty text stay distinct.
  size_t n = std::strlen(text) + 1;
  appendU32(v, static_cast<uint32_t>(n));
  appendBytes(v, text, n);
}

int replyKind(uint32_t code) {
  // Indexed by the distance from SCOMMAND_NW_ERROR, which itself gives kind 4. The entries must
  // follow the order of the codes, and a code added inside the range needs its entry at the same
  // place, as the range check does not look at the table's length.
  static const int kinds[] = {
      4,  5,  6,  19, 24, 23, 1,  2,  22, 29, 31, 32, 25, 28, 21, 30, 7,  8,  9,
      33, 10, 11, 12, 13, 36, 15, 27, 16, 17, 18, 20, 14, 34, 35, 37, 38, 39,
  };
  if (code >= SCOMMAND_NW_ERROR && code <= SCOMMAND_SET_INCOME_MODE_REPLY) return kinds[code - SCOMMAND_NW_ERROR];
  if (code == SCOMMAND_CLIENT_END) return 26;
  return 255;
}

// A lower bound in bytes, without the header. 0 stands both for a reply with no minimum and for an
// unknown code.
size_t replyMinPayload(uint32_t code) {
  switch (code) {
    case SCOMMAND_NW_ERROR:
    case SCOMMAND_CERT_ERROR:
    case SCOMMAND_HTTPACCESS_START:
    case SCOMMAND_UPLOAD_CONFIG_REPLY:
    case SCOMMAND_EFFECTIVE_EVENT_NOTICE:
    case SCOMMAND_INEFFECTIVE_EVENT_NOTICE:
      return 4;
    case SCOMMAND_SOON_MAINTENANCE_NOTICE:
      return 20;
    case SCOMMAND_CERT_INIT_NOTICE:
      return kCertStatusSize + kCertDataSize + 4;
    case SCOMMAND_CERT_REGULAR_NOTICE:
      return kCertStatusSize;
    case SCOMMAND_CARD_SELECT_REPLY:
    case SCOMMAND_CARD_INSERT_REPLY:
    case SCOMMAND_CARD_UPDATE_REPLY:
    case SCOMMAND_CARD_BUYS_ITEM_REPLY:
    case SCOMMAND_CARD_TAKEOVER_REPLY:
    case SCOMMAND_CARD_DECREASE_REPLY:
    case SCOMMAND_CARD_REISSUE_TEST_REPLY:
    case SCOMMAND_CARD_REISSUE_REPLY:
    case SCOMMAND_CARD_PLAYED_LIST_REPLY:
      return 16;
    case SCOMMAND_RANKING_DATA_REPLY:
    case SCOMMAND_LOCALNW_INFO_NOTICE:
    case SCOMMAND_INCOME_STATUS_REPLY:
      return 8;
    case SCOMMAND_GLOBALADDR_REPLY:
      return 40;
    case SCOMMAND_ECHO_REPLY:
      return kEchoSize;
    case SCOMMAND_ADAPTER_INFO_REPLY:
      return kAdapterInfoSize;
    case SCOMMAND_SERVICE_VERSION_REPLY:
      return 33;
    case SCOMMAND_HTTPACCESS_REPLY:
      return 1044;
    default:
      return 0;
  }
}

bool isRequestCode(uint32_t code) {
  // The end code is tested separately from the continuous range.
  return (code >= LCOMMAND_CLIENT_START && code <= LCOMMAND_SET_INCOME_MODE_REQUEST) ||
         code == LCOMMAND_CLIENT_END;
}

// Gives a fixed size, or SIZE_MAX where the length varies. That marker must be tested before any
// arithmetic, since adding a header size to it wraps around.
size_t requestPayloadSize(uint32_t code) {
  switch (code) {
    case LCOMMAND_CLIENT_START:
      return kClientStartSize;
    case LCOMMAND_CARD_TAKEOVER_REQUEST:
    case LCOMMAND_CARD_FORCE_TAKEOVER_REQUEST:
      return 36;
    case LCOMMAND_CARD_DECREASE_REQUEST:
    case LCOMMAND_CARD_REISSUE_TEST_REQUEST:
    case LCOMMAND_CARD_REISSUE_REQUEST:
      return 20;
    case LCOMMAND_CARD_PLAYED_LIST_REQUEST:
      return 16;
    case LCOMMAND_ECHO_REQUEST:
      return 17;
    case LCOMMAND_HTTPACCESS_GET_REQUEST:
      return 2132;
    case LCOMMAND_SET_INCOME_MODE_REQUEST:
      return 4;
    case LCOMMAND_GAME_START_REQUEST:
    case LCOMMAND_GAME_END_REQUEST:
    case LCOMMAND_GAME_END_CONTINUE:
    case LCOMMAND_CARD_SELECT_REQUEST:
    case LCOMMAND_CARD_INSERT_REQUEST:
    case LCOMMAND_CARD_UPDATE_REQUEST:
    case LCOMMAND_CARD_BUYS_ITEM_REQUEST:
    case LCOMMAND_RANKING_DATA_REQUEST:
    case LCOMMAND_HTTPACCESS_POST_REQUEST:
    case LCOMMAND_UPLOAD_CONFIG_REQUEST:
    case LCOMMAND_INCOME_START_REQUEST:
    case LCOMMAND_INCOME_END_REQUEST:
    case LCOMMAND_INCOME_CONTINUE_REQUEST:
      return SIZE_MAX;
    default:
      // Covers requests without a payload and unknown codes alike; isRequestCode tells them apart.
      return 0;
  }
}

}  // namespace orbsys
