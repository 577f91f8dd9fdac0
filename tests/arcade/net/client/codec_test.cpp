// Reply decoding from hand-written frames, the ring and the error texts.
#include <cerrno>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "arcade/net/orbsys_client.h"
#include "arcade/net/orbsys_ring.h"
#include "net_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The tests hand frames to ParseReply directly and read the records afterwards, so nothing here
// depends on what the callback is told.
int noCallback(int, int, int) { return 1; }

// A frame is a little-endian code word, a little-endian payload length and the payload from byte
// 8; 0x20, 0x01 reads as 0x0120 = 288. ParseReply returns the callback kind, not the code: 288
// gives 14. One client takes all the frames in turn, each filling its own records.
TEST(ReplyDecode, HandWrittenFramesGiveTheirFields) {
  OrbsysClient c(noCallback);

  // 288 service version: text [0, 32], flag byte [32]
  Bytes v = {0x20, 0x01, 0, 0, 33, 0, 0, 0};
  // The zero fill matters: the copy below brings nine characters without a terminator, and the
  // fill ends the text.
  v.resize(8 + 33, 0);
  std::memcpy(&v[8], "9.87 TEST", 9);
  v[8 + 32] = 1;
  EXPECT_EQ(14, c.ParseReply(v.data(), v.size()));
  EXPECT_STREQ("9.87 TEST", c.records().serviceVersion);
  EXPECT_EQ(1, c.records().serviceVersionFlag);

  // 285 global address: flag [0], int32 [4], text [8, 32] without terminator
  Bytes g = {0x1D, 0x01, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0};
  // The list above holds the header and the first 8 payload bytes, so the 'x' fill covers exactly
  // the 32-byte text area and leaves no zero in it.
  g.resize(8 + 40, 'x');
  EXPECT_EQ(17, c.ParseReply(g.data(), g.size()));
  EXPECT_EQ(1, c.records().globalAddressResult);
  EXPECT_EQ(7, c.records().globalAddressValue);
  EXPECT_EQ(32u, std::strlen(c.records().globalAddress));  // terminated at the area's end

  // 273 card select reply: result 1, 0x11, 0x22, length 3, "abc"
  Bytes card = {0x11, 0x01, 0, 0, 19, 0, 0, 0, 1, 0, 0, 0, 0x11, 0, 0, 0, 0x22, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c'};
  // The length 19 is four words (16 bytes) plus the 3 data bytes counted by the last word.
  EXPECT_EQ(7, c.ParseReply(card.data(), card.size()));
  EXPECT_EQ(1, c.records().cardResult);
  EXPECT_EQ(0x11, c.records().card.value1);
  EXPECT_EQ(0x22, c.records().card.value2);
  ASSERT_EQ(3, c.records().card.length);
  EXPECT_EQ(0, std::memcmp("abc", c.records().card.data, 3));
  EXPECT_EQ(nettest::cp932("処理は正常に完了しました。"), c.CardErrorText());

  // 257 network error 0x20000001 -> kind 4 and its text
  Bytes nw = {0x01, 0x01, 0, 0, 4, 0, 0, 0, 0x01, 0, 0, 0x20};
  EXPECT_EQ(4, c.ParseReply(nw.data(), nw.size()));
  EXPECT_EQ(0x20000001, c.records().networkErrorCode);
  EXPECT_EQ(nettest::cp932("メンテナンス時間中です。"), c.NetworkErrorText());

  // 263 certification: status block word, data valid, game-server text
  Bytes cert(8 + 1156 + 10, 0);
  // 1156 + 10 = 1166 = 0x048E does not fit one byte, so the length is split into 0x8E and 0x04.
  cert[0] = 0x07; cert[1] = 0x01; cert[4] = (1156 + 10) & 0xFF; cert[5] = (1156 + 10) >> 8;
  cert[8] = 0x78; cert[9] = 0x56;
  // The server text's own length sits at payload offset 1152 and the text follows at 1156; the
  // frame length has to cover both.
  cert[8 + 1152] = 10;
  std::memcpy(&cert[8 + 1156], "card_id=AB", 10);
  EXPECT_EQ(1, c.ParseReply(cert.data(), cert.size()));
  EXPECT_EQ(0x5678u, c.CertWord());
  EXPECT_EQ(1, c.records().certDataValid);
  // The frame ends right after the ten characters, so the terminator compared here is added by the
  // decoder.
  EXPECT_STREQ("card_id=AB", c.records().gameServerInfo.data());
  EXPECT_EQ(1, c.Certified());

  // 287 adapter information whose texts fill their areas: each ends at its area.
  Bytes ad = {0x1F, 0x01, 0, 0, 232, 0, 0, 0, 1, 0, 0, 0};
  ad.resize(8 + 232, 'x');
  EXPECT_EQ(20, c.ParseReply(ad.data(), ad.size()));
  EXPECT_EQ(1, c.records().adapterResult);
  const char* rec = reinterpret_cast<const char*>(c.records().adapterRecord);
  // Six text areas lie 32 bytes apart, and 31 characters means the last byte of each became the
  // terminator. Without it strnlen would run into the next area and report more than 31.
  for (size_t at : {4, 36, 68, 100, 132, 164}) EXPECT_EQ(31u, strnlen(rec + at, 64)) << at;
}

TEST(ReplyDecode, BadFramesAreDroppedAndUnknownCodesGive255) {
  OrbsysClient c(noCallback);
  struct Case {
    const char* what;
    Bytes frame;
    int kind;
  };
  Bytes shortAdapter = {0x1F, 0x01, 0, 0, 100, 0, 0, 0};
  // The header's 100 matches the bytes present, so this frame passes the length check and fails on
  // the layout, which needs 232.
  shortAdapter.resize(8 + 100, 0);
  Bytes cert(8 + 1156, 0);
  cert[0] = 0x07; cert[1] = 0x01; cert[4] = 1156 & 0xFF; cert[5] = 1156 >> 8;
  cert[8 + 1152] = 1;  // one byte of server text that is not there
  const Case cases[] = {
      {"seven bytes", {0x0E, 0x01, 0, 0, 0, 0, 0}, 0},
      {"length larger than message", {0x0E, 0x01, 0, 0, 4, 0, 0, 0}, 0},
      {"length smaller than message", {0x0E, 0x01, 0, 0, 0, 0, 0, 0, 9}, 0},
      {"fixed layout too short", shortAdapter, 0},
      {"card data length past the frame", {0x11, 0x01, 0, 0, 16, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, 0},
      {"server text length past the frame", cert, 0},
      {"unknown code 300", {0x2C, 0x01, 0, 0, 0, 0, 0, 0}, 255},
      {"connect reply", {0x0E, 0x01, 0, 0, 0, 0, 0, 0}, 28},
      {"client end", {0xFF, 0x01, 0, 0, 0, 0, 0, 0}, 26},
  };
  // Kind 0 means the frame was dropped, while 255 means it was well formed but its code is
  // unknown.
  for (const Case& k : cases) EXPECT_EQ(k.kind, c.ParseReply(k.frame.data(), k.frame.size())) << k.what;
  // A dropped frame must leave the records as they were: the card frame above carried result 1,
  // yet cardResult is still 0.
  EXPECT_EQ(-1, c.records().certDataValid);
  EXPECT_EQ(0, c.records().cardResult);
}

TEST(ReplyDecode, ClearingAKindEmptiesItsRecords) {
  OrbsysClient c(noCallback);
  // Payload of 10: result 41, text length 2, then the two characters.
  Bytes r = {0x1A, 0x01, 0, 0, 10, 0, 0, 0, 41, 0, 0, 0, 2, 0, 0, 0, 'h', 'i'};
  EXPECT_EQ(15, c.ParseReply(r.data(), r.size()));
  EXPECT_EQ(nettest::cp932("ランキングサーバアクセスでネットワークエラーが発生しました。"), c.RankingErrorText());
  c.ClearReply(15);
  EXPECT_EQ(0, c.records().rankingResult);
  EXPECT_EQ(0, c.records().ranking.length);
  EXPECT_STREQ("----", c.RankingErrorText());
}

TEST(Ring, SevenFramesWaitAtMostAndComeOutInOrder) {
  OrbsysRing ring;
  for (int round = 0; round < 3; ++round) {  // wraps the downward indexes
    for (uint8_t i = 0; i < 7; ++i) EXPECT_EQ(1, ring.Push(&i, 1));
    uint8_t extra = 99;
    // The eighth frame is refused and must not displace a waiting one, which the loop below checks
    // by expecting 0 to 6.
    EXPECT_EQ(0, ring.Push(&extra, 1));
    std::vector<uint8_t> f;
    for (uint8_t i = 0; i < 7; ++i) {
      ASSERT_TRUE(ring.Take(f));
      EXPECT_EQ(i, f[0]);
    }
    EXPECT_FALSE(ring.Take(f));
  }
}

TEST(ErrorText, GroupsAndFallbacks) {
  char buf[OrbsysClient::kTextSize];
  struct Case {
    int group, code;
    const char* text;
  };
  // The pairs sit at the edges of the ranges: 12183 still gives the HTTP text, 12184 falls back to
  // the unknown-code text.
  const Case cases[] = {
      {0, 1, "処理は正常に完了しました。"},
      {3, 1, "処理は正常に完了しました。"},
      {0, 0x20000011, "HTTPアクセスエラーが発生しました。"},
      {0, 12001, "HTTP通信中にエラーが発生しました。"},
      {0, 12183, "HTTP通信中にエラーが発生しました。"},
      {0, 12184, "不明なエラーコードです。"},
      {1, 0x21000011, "筐体のバージョン番号が違います。"},
      {1, 0x21000012, "不明なエラーコードです。"},
      {1, 0x21000014, "認証サーバから受信したパラメータが異常です。"},
      {2, 9999, "カードサーバから受信したデータの解析に失敗しました。"},
      {2, 10, "残り度数管理が「自動減算」に設定されています。"},
      {3, 49, "メンテナンス時間中です。"},
      {4, 987654, "エラーに対応するメッセージが定義されていません。"},
  };
  for (const Case& k : cases) {
    OrbsysClient::GetErrorText(k.group, buf, k.code);
    EXPECT_EQ(nettest::cp932(k.text), buf) << k.group << "/" << k.code;
  }
  // Group 4 gives the system's text for an errno value, and the fixed text for 987654 above.
  OrbsysClient::GetErrorText(4, buf, ECONNREFUSED);
  EXPECT_STREQ(std::strerror(ECONNREFUSED), buf);
}

}  // namespace
