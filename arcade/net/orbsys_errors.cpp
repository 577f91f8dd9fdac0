/*
 * Turns numeric error and result codes into Shift-JIS texts. GetErrorText picks a table by group,
 * looks the code up with find and passes the text, or a general one when nothing matches, to put,
 * which converts and copies it into the caller's buffer. System errors bypass the tables and use
 * the C library's own messages.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "arcade/net/cp932.h"
#include "arcade/net/orbsys_client.h"

namespace {

struct CodeText {
  int code;
  const char* text;
};

const CodeText kNetworkErrors[] = {
    {0x20000001, "メンテナンス時間中です。"},
    {0x20000002, "システムが初期化されていません。"},
    {0x20000003, "システムエラーが発生しました。"},
    {0x20000004, "メモリアロケートエラーが発生しました。"},
    {0x20000005, "タイムアウトが発生しました。"},
    {0x20000006, "送信データがありません。"},
    {0x20000007, "受信データがありません。"},
    {0x20000008, "送信エラーが発生しました。"},
    {0x20000009, "受信エラーが発生しました。"},
    {0x2000000A, "NICがリンクダウンしています。"},
    {0x2000000B, "データベースエラーです。"},
    {0x2000000C, "ORBSYS認証されていません。"},
    {0x2000000D, "ランキングサーバURLが設定されていません。"},
    {0x2000000E, "パラメータエラーが発生しました。"},
    {0x2000000F, "リンクローカルモードのためコマンドを実行できません。"},
    {0x20000010, "DISCONNECT状態のためコマンドを実行できません。"},
    {0x20000011, "HTTPアクセスエラーが発生しました。"},
};

// The codes are not continuous: 0x21000012 and 0x21000013 have no entry and end as kUnknownCode.
const CodeText kCertErrors[] = {
    {0x21000001, "登録されていない店舗です。"},
    {0x21000002, "指定された筐体設置可能数を超えています。"},
    {0x21000003, "リモートアドレスが指定されていません。"},
    {0x21000004, "ゲームIDが指定されていません。"},
    {0x21000005, "ゲームIDに無効な文字が含まれていました。"},
    {0x21000006, "登録されていないゲームIDです。"},
    {0x21000007, "MACアドレスが指定されていません。"},
    {0x21000008, "MACアドレスに無効な文字が含まれていました。"},
    {0x21000009, "筐体設置可能数が0に設定されています。"},
    {0x2100000A, "乱数が指定されていません。"},
    {0x2100000B, "乱数に無効な文字が含まれていました。"},
    {0x2100000C, "MD5ハッシュが指定されていません。"},
    {0x2100000D, "MD5ハッシュに無効な文字が含まれていました。"},
    {0x2100000E, "サーバ側で計算したMD5ハッシュと異なっています。"},
    {0x2100000F, "チケットの生成に失敗しました。"},
    {0x21000010, "ニュース画像の情報取得に失敗しました。"},
    {0x21000011, "筐体のバージョン番号が違います。"},
    {0x21000014, "認証サーバから受信したパラメータが異常です。"},
};

const CodeText kCardResults[] = {
    {3, "登録されていないゲームIDです。"},
    {4, "ゲームIDに対してカードIDが合っていません。"},
    {5, "サーバ側のシステムにカードの設定がありません。"},
    {6, "カードデータのアップロードに失敗しました。"},
    {7, "パラメータが異常です。"},
    {8, "データベースエラーが発生しました。"},
    {9, "メンテナンス時間中です。"},
    {10, "残り度数管理が「自動減算」に設定されています。"},
    {20, "使用済みのカードです。"},
    {21, "期限切れのカードです。"},
    {22, "度数切れのカードです。"},
    {23, "未登録のカードです。"},
    {24, "このカードはサーバ側で「使用禁止」に設定されています。"},
    {25, "このカードは引継ぎ元のカードとしては使用できません。"},
    {26, "このカードは引継ぎ先のカードとしては使用できません。"},
    {27, "再発行予約がありません。"},
    {28, "カードの残り度数を引けません。"},
    {31, "カードサーバアクセスでネットワークエラーが発生しました。"},
    {32, "カードサーバからデータが返ってきませんでした。"},
    {40, "レスポンスコードまたはカード残り回数に数字以外の値が入っていました。"},
    {41, "レスポンスコードに値が入っていませんでした。"},
    {42, "カード残り回数または残り日数に値が入っていませんでした。"},
    {110, "該当する商品がありません。"},
    {111, "カード度数が足りません。"},
    {112, "その商品は売切れです。"},
    {113, "その商品を購入する権利がありません。"},
    {114, "その商品は購入済みです。"},
    {115, "ORBSYSサーバに接続できませんでした。"},
    {9999, "カードサーバから受信したデータの解析に失敗しました。"},
};

// The same number can mean something else than in the card table: 41 is a network error here and
// an empty response code there, so the group must match the reply.
const CodeText kRankingResults[] = {
    {41, "ランキングサーバアクセスでネットワークエラーが発生しました。"},
    {43, "ランキングサーバからデータが返ってきませんでした。"},
    {44, "レスポンスコードに数字以外の値が入っていました。"},
    {45, "レスポンスコードに値が入っていませんでした。"},
    {49, "メンテナンス時間中です。"},
    {9999, "ランキングサーバから受信したデータの解析に失敗しました。"},
};

const char kDone[] = "処理は正常に完了しました。";
const char kUnknownCode[] = "不明なエラーコードです。";
const char kHttpError[] = "HTTP通信中にエラーが発生しました。";
const char kNoMessage[] = "エラーに対応するメッセージが定義されていません。";

template <size_t N>
const char* find(const CodeText (&table)[N], int code) {
  for (const CodeText& e : table)
    if (e.code == code) return e.text;
  return nullptr;
}

// Texts are kept in UTF-8 here and handed out in Shift-JIS like every other text of the game.
void put(char* buffer, const char* utf8) {
  std::string sjis;
  // If the conversion fails, the UTF-8 bytes are handed out unchanged instead of an empty text.
  if (!orbsys::Utf8ToCp932(utf8, sjis)) sjis = utf8;
  // At most 1024 bytes are copied, which leaves room for the NUL in a buffer of kTextSize, 1025,
  // bytes.
  size_t n = sjis.size() < OrbsysClient::kTextSize - 1 ? sjis.size() : OrbsysClient::kTextSize - 1;
  std::memcpy(buffer, sjis.data(), n);
  buffer[n] = 0;
}

}  // namespace

void OrbsysClient::GetErrorText(int group, char* buffer, int code) {
  if (!buffer) return;
  // Taken before the test for code 1, because in this group the code is an errno and 1 is EPERM,
  // not success.
  if (group == 4) {
    char tmp[kTextSize];
    // The GNU form of strerror_r returns the text, which may lie outside tmp, so s is used and not
    // tmp. A number it does not know comes back as "Unknown error" plus the number.
    const char* s = strerror_r(code, tmp, sizeof tmp);
    if (!s || std::strncmp(s, "Unknown error", 13) == 0)
      put(buffer, kNoMessage);
    else
      put(buffer, s);
    return;
  }
  if (group < 0 || group > 4) {
    put(buffer, kUnknownCode);
    return;
  }
  if (code == 1) {
    put(buffer, kDone);
    return;
  }
  const char* text = nullptr;
  switch (group) {
    case 0:
      text = find(kNetworkErrors, code);
      // The table goes first; a code from 12001 to 12183 that it lacks gets the HTTP text, so
      // 12029 gives kHttpError while 12184 ends as kUnknownCode.
      if (!text && code >= 12001 && code <= 12183) text = kHttpError;
      break;
    case 1:
      text = find(kCertErrors, code);
      break;
    case 2:
      text = find(kCardResults, code);
      break;
    case 3:
      text = find(kRankingResults, code);
      break;
  }
  put(buffer, text ? text : kUnknownCode);
}
