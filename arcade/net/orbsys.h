// Flat interface of the network-service client library. Results: 1 done,
// 0 bad argument, -1 not initialised; card requests give 2 while another card
// request awaits its reply.
#pragma once
#include <cstdint>

// certified flag, callback kind, 0
typedef int (*OrbsysCallback)(int certified, int kind, int reserved);

struct OrbsysDataRef {
  int32_t length;
  const uint8_t* data;
};

struct OrbsysCardData {
  int32_t value1;
  int32_t value2;
  int32_t length;
  const uint8_t* data;
};

int OrbsysInit(OrbsysCallback callback);
void OrbsysEnd();

int OrbsysSendGameStatus(int phase, const char* text);
int OrbsysSendIncomeStatus(const char* cardId, int count, int phase, const char* text);
// The game's form (data kind 0) and the operator menu's form.
int OrbsysUploadConfig(int length, const void* data);
int OrbsysUploadConfig(int dataKind, const void* data, int length);
int OrbsysRequestRankingData(int rankingKind, const char* requestText);
int OrbsysRequestCardSelect(const char* cardId, int requestNumber, const char* requestText);
int OrbsysRequestCardInsert(const char* cardId, int length, const void* data);
int OrbsysRequestCardUpdate(const char* cardId, int requestNumber, const void* data, int length);
int OrbsysRequestCardReissueTest(const char* cardId);
int OrbsysRequestCardReissue(const char* cardId);
int OrbsysRequestServiceVersion();
int OrbsysRequestGlobalAddress();
int OrbsysRequestAdapterInfo();
int OrbsysRequestConnect();
int OrbsysRequestDisconnect();
// The game's form (mode 1) and the operator menu's form (0 for a mode above 1).
int OrbsysSetIncomeMode();
int OrbsysSetIncomeMode(int mode);

// Getters read the reply records, which hold only while the callback of their
// kind runs.
void* OrbsysGetCertStatus(void* buffer120);
const char* OrbsysGetGameServerInfo();
const OrbsysDataRef* OrbsysGetRankingData();
int OrbsysIsCardResultOk();
int OrbsysGetCardResult();
const OrbsysCardData* OrbsysGetCardData();
int OrbsysGetNetworkErrorCode();
const char* OrbsysGetNetworkErrorText();
const char* OrbsysGetLibraryVersion();
const char* OrbsysGetServiceVersion();
int OrbsysGetGlobalAddressResult();
const char* OrbsysGetGlobalAddress();
int OrbsysGetMaintenanceState();
const char* OrbsysGetMaintenanceMinutes();
int OrbsysGetAdapterInfoResult();
const uint8_t* OrbsysGetAdapterInfo();
int OrbsysGetCertInitResult();
const uint8_t* OrbsysGetCertInitData();
