/*
 * Plain function interface to the single OrbsysClient instance. OrbsysInit has to succeed first;
 * after that the request calls check their arguments, pack a payload and pass it to the client,
 * while the getters read what the client has stored in its records. Without a client the request
 * calls return -1, and arguments they refuse give 0. Pointers handed out from the records should
 * not be used after OrbsysEnd, which deletes the client.
 */
#include "arcade/net/orbsys.h"

#include <cstring>
#include <new>
#include <vector>

#include "arcade/net/orbsys_client.h"

using namespace orbsys;

namespace {

// The id must be exactly kCardIdSize characters long. Looking one character further tells a longer
// id apart without reading on through an unterminated string.
bool isCardId(const char* id) { return id && strnlen(id, kCardIdSize + 1) == kCardIdSize; }

std::vector<uint8_t> cardHead(const char* cardId) {
  std::vector<uint8_t> v(kCardIdSize);
  putCardId(v.data(), cardId);
  return v;
}

const char kEmptyText[] = "";

}  // namespace

// Ends a running client first, so a failure of any kind, a null callback included, leaves no
// client at all. The new one is made current before Start, which lets code running during Start
// find it through Instance(). Returns 1 on success and -1 otherwise.
int OrbsysInit(OrbsysCallback callback) {
  if (OrbsysClient::Instance()) OrbsysEnd();
  OrbsysClient* c = new (std::nothrow) OrbsysClient(callback);
  if (!c) return -1;
  OrbsysClient::SetInstance(c);
  if (!callback) {
    OrbsysClient::SetInstance(nullptr);
    delete c;
    return -1;
  }
  if (c->Start() == 1) return 1;
  c->Shutdown();
  OrbsysClient::SetInstance(nullptr);
  delete c;
  return -1;
}

void OrbsysEnd() {
  OrbsysClient* c = OrbsysClient::Instance();
  if (!c) return;
  // Shutdown comes before the instance is cleared, so code still running during it can reach the
  // client; the delete has to be last.
  c->Shutdown();
  OrbsysClient::SetInstance(nullptr);
  delete c;
}

int OrbsysSendGameStatus(int phase, const char* text) {
  OrbsysClient* c = OrbsysClient::Instance();
  if (!c) return -1;
  // The phase is added to the first command code, so the three codes must stay consecutive. The 1
  // returned below means the command was handed over, not that it was answered.
  if (phase < 0 || phase > 2) return 0;
  std::vector<uint8_t> p;
  appendText(p, text);
  c->SendCommand(LCOMMAND_GAME_START_REQUEST + phase, p.data(), p.size());
  return 1;
}

int OrbsysSendIncomeStatus(const char* cardId, int count, int phase, const char* text) {
  OrbsysClient* c = OrbsysClient::Instance();
  if (!c) return -1;
  // A null card id is accepted here, unlike in the card requests, but one of the wrong length is
  // not. The call also returns 0 while the income mode is 0.
  if ((cardId && !isCardId(cardId)) || count < 0 || count > 7 || phase < 0 || phase > 2 ||
      c->IncomeMode() == 0)
    return 0;
  std::vector<uint8_t> p = cardHead(cardId);
  appendU32(p, static_cast<uint32_t>(count));
  appendText(p, text);
  c->SendCommand(LCOMMAND_INCOME_START_REQUEST + phase, p.data(), p.size());
  return 1;
}

// Puts the kind and the byte count in front of the data. Callers have already made sure that
// length is positive, which the casts to unsigned types rely on.
static int uploadConfig(OrbsysClient* c, int dataKind, const void* data, int length) {
  std::vector<uint8_t> block;
  block.reserve(static_cast<size_t>(length) + 9);
  appendU32(block, static_cast<uint32_t>(dataKind));
  appendU32(block, static_cast<uint32_t>(length));
  appendBytes(block, data, static_cast<size_t>(length));
  return c->SendUploadConfigRequest(block.data(), block.size());
}

// Short form that sends the data as kind 0.
int OrbsysUploadConfig(int length, const void* data) {
  OrbsysClient* c = OrbsysClient::Instance();
  if (!c) return -1;
  if (!data || length <= 0) return 0;
  return uploadConfig(c, 0, data, length);
}

int OrbsysUploadConfig(int dataKind, const void* data, int length) {
  OrbsysClient* c = OrbsysClient::Instance();
  if (!c) return -1;
  // Kinds 0, 1 and those from 100 up are let through: 1 and 100 are sent, while 50 returns 0.
  if (dataKind < 0 || (dataKind >= 2 && dataKind <= 99) || !data || length <= 0) return 0;
  return uploadConfig(c, dataKind, data, length);
}

// The ranking kind is sent unchecked, so the only failure reported here is the lack of a client.
int OrbsysRequestRankingData(int rankingKind, const char* requestText) {
  OrbsysClient* c = OrbsysClient::Instance();
  if (!c) return -1;
  std::vector<uint8_t> p;
  appendU32(p, static_cast<uint32_t>(rankingKind));
  appendU32(p, c->CertWord());
  appendText(p, requestText);
  c->SendCommand(LCOMMAND_RANKING_DATA_REQUEST, p.data(), p.size());
  return 1;
}

int OrbsysRequestCardSelect(const char* cardId, int requestNumber, const char* requestText) {
  OrbsysClient* c = OrbsysClient::Instance();
  if (!c) return -1;
  if (!isCardId(cardId)) return 0;
  std::vector<uint8_t> p = cardHead(cardId);
  appendU32(p, static_cast<uint32_t>(requestNumber));
  appendText(p, requestText);
  // The client's own return value is passed on, so callers may see results other than the -1 and 0
  // given above.
  return c->SendCardRequest(LCOMMAND_CARD_SELECT_REQUEST, p);
}

// The card id is followed by four words, the last being the byte count, and then the data. A
// length of 0 may come with a null pointer.
int OrbsysRequestCardInsert(const char* cardId, int length, const void* data) {
  OrbsysClient* c = OrbsysClient::Instance();
  if (!c) return -1;
  if (!isCardId(cardId) || length < 0 || (length > 0 && !data)) return 0;
  std::vector<uint8_t> p = cardHead(cardId);
  appendU32(p, 1);
  appendU32(p, 0);
  appendU32(p, 515);
  appendU32(p, static_cast<uint32_t>(length));
  appendBytes(p, data, static_cast<size_t>(length));
  return c->SendCardRequest(LCOMMAND_CARD_INSERT_REQUEST, p);
}

int OrbsysRequestCardUpdate(const char* cardId, int requestNumber, const void* data, int length) {
  OrbsysClient* c = OrbsysClient::Instance();
  if (!c) return -1;
  if (!isCardId(cardId) || length < 0 || (length > 0 && !data)) return 0;
  std::vector<uint8_t> p = cardHead(cardId);
  appendU32(p, 0);
  appendU32(p, 0);
  // Same layout as the insert payload, with the request number in the place where insert sends 515
  // and 0 as the first word instead of 1.
  appendU32(p, static_cast<uint32_t>(requestNumber));
  appendU32(p, static_cast<uint32_t>(length));
  appendBytes(p, data, static_cast<size_t>(length));
  return c->SendCardRequest(LCOMMAND_CARD_UPDATE_REQUEST, p);
}

// Shared by the test and the real reissue, which differ in the command code and in the flag, 0 for
// the test and 1 for the real one. Each code has to keep its own flag.
static int reissue(const char* cardId, uint32_t code, uint32_t flag) {
  OrbsysClient* c = OrbsysClient::Instance();
  if (!c) return -1;
  if (!isCardId(cardId)) return 0;
  std::vector<uint8_t> p = cardHead(cardId);
  appendU32(p, flag);
  return c->SendCardRequest(code, p);
}

int OrbsysRequestCardReissueTest(const char* cardId) { return reissue(cardId, LCOMMAND_CARD_REISSUE_TEST_REQUEST, 0); }
int OrbsysRequestCardReissue(const char* cardId) { return reissue(cardId, LCOMMAND_CARD_REISSUE_REQUEST, 1); }

// For requests without a payload; the client's return value is passed on.
static int bare(uint32_t code) {
  OrbsysClient* c = OrbsysClient::Instance();
  return c ? c->SendBareRequest(code) : -1;
}

int OrbsysRequestServiceVersion() { return bare(LCOMMAND_SERVICE_VERSION_REQUEST); }
int OrbsysRequestGlobalAddress() { return bare(LCOMMAND_GLOBALADDR_REQUEST); }
int OrbsysRequestAdapterInfo() { return bare(LCOMMAND_ADAPTER_INFO_REQUEST); }
int OrbsysRequestConnect() {
  OrbsysClient* c = OrbsysClient::Instance();
  return c ? c->SendConnectRequest() : -1;
}
int OrbsysRequestDisconnect() { return bare(LCOMMAND_DISCONNECT_REQUEST); }

// Same as calling the other overload with mode 1.
int OrbsysSetIncomeMode() {
  OrbsysClient* c = OrbsysClient::Instance();
  return c ? c->SendSetIncomeModeRequest(1) : -1;
}

int OrbsysSetIncomeMode(int mode) {
  OrbsysClient* c = OrbsysClient::Instance();
  if (!c) return -1;
  if (mode > 1) return 0;
  return c->SendSetIncomeModeRequest(mode);
}

// The buffer must hold kCertStatusSize bytes. Without a client it is zeroed, so the caller does
// not read stale content.
void* OrbsysGetCertStatus(void* buffer120) {
  if (!buffer120) return nullptr;
  OrbsysClient* c = OrbsysClient::Instance();
  if (!c)
    std::memset(buffer120, 0, kCertStatusSize);
  else
    c->CopyCertStatus(buffer120);
  return buffer120;
}

const char* OrbsysGetGameServerInfo() {
  OrbsysClient* c = OrbsysClient::Instance();
  if (!c) return nullptr;
  const auto& info = c->records().gameServerInfo;
  // The data() of an empty container need not point at readable text, so the client's empty area
  // stands in for it.
  return info.empty() ? reinterpret_cast<const char*>(c->EmptyArea()) : info.data();
}

const OrbsysDataRef* OrbsysGetRankingData() {
  OrbsysClient* c = OrbsysClient::Instance();
  if (!c) return nullptr;
  // Static, so the pointer stays good after the return and even after OrbsysEnd. It is handed out
  // while the ranking result is still 0; any other result gives the stored record, so a non-null
  // pointer alone does not mean that data arrived.
  static const OrbsysDataRef empty = {0, reinterpret_cast<const uint8_t*>(kEmptyText)};
  return c->records().rankingResult != 0 ? &c->records().ranking : &empty;
}

// Folds every stored result other than 1 into 0, so "nothing yet" and a failure look alike here.
// OrbsysGetCardResult returns the raw value that tells them apart.
int OrbsysIsCardResultOk() {
  OrbsysClient* c = OrbsysClient::Instance();
  if (!c) return -1;
  return c->records().cardResult == 1 ? 1 : 0;
}

int OrbsysGetCardResult() {
  OrbsysClient* c = OrbsysClient::Instance();
  return c ? c->records().cardResult : -1;
}

const OrbsysCardData* OrbsysGetCardData() {
  OrbsysClient* c = OrbsysClient::Instance();
  if (!c) return nullptr;
  static const OrbsysCardData empty = {0, 0, 0, reinterpret_cast<const uint8_t*>(kEmptyText)};
  // As with the ranking data, a result of 0 selects the static empty record and any other value
  // the stored one.
  return c->records().cardResult != 0 ? &c->records().card : &empty;
}

int OrbsysGetNetworkErrorCode() {
  OrbsysClient* c = OrbsysClient::Instance();
  return c ? c->records().networkErrorCode : -1;
}

// Gives a placeholder text without a client, where the other text getters return null.
const char* OrbsysGetNetworkErrorText() {
  OrbsysClient* c = OrbsysClient::Instance();
  return c ? c->NetworkErrorText() : "----";
}

const char* OrbsysGetLibraryVersion() { return OrbsysClient::Instance() ? kLibraryVersion : nullptr; }

const char* OrbsysGetServiceVersion() {
  OrbsysClient* c = OrbsysClient::Instance();
  return c ? c->records().serviceVersion : nullptr;
}

int OrbsysGetGlobalAddressResult() {
  OrbsysClient* c = OrbsysClient::Instance();
  return c ? c->records().globalAddressResult : -1;
}

const char* OrbsysGetGlobalAddress() {
  OrbsysClient* c = OrbsysClient::Instance();
  if (!c) return nullptr;
  return c->records().globalAddressResult ? c->records().globalAddress
                                          : reinterpret_cast<const char*>(c->EmptyArea());
}

int OrbsysGetMaintenanceState() {
  OrbsysClient* c = OrbsysClient::Instance();
  return c ? c->records().maintenanceFlag : -1;
}

const char* OrbsysGetMaintenanceMinutes() {
  OrbsysClient* c = OrbsysClient::Instance();
  if (!c) return nullptr;
  return c->records().maintenanceFlag ? c->records().maintenanceMinutes
                                      : reinterpret_cast<const char*>(c->EmptyArea());
}

int OrbsysGetAdapterInfoResult() {
  OrbsysClient* c = OrbsysClient::Instance();
  return c ? c->records().adapterResult : -1;
}

const uint8_t* OrbsysGetAdapterInfo() {
  OrbsysClient* c = OrbsysClient::Instance();
  if (!c) return nullptr;
  return c->records().adapterResult ? c->records().adapterRecord : c->EmptyArea();
}

int OrbsysGetCertInitResult() {
  OrbsysClient* c = OrbsysClient::Instance();
  return c ? c->records().certDataValid : -1;
}

const uint8_t* OrbsysGetCertInitData() {
  OrbsysClient* c = OrbsysClient::Instance();
  if (!c) return nullptr;
  // Needs a value of exactly 1, whereas the address and adapter getters accept any non-zero
  // result.
  return c->records().certDataValid == 1 ? c->records().certData : c->EmptyArea();
}
