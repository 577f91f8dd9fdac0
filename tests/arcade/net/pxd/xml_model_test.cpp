// Request texts, reply readers and the game-server information of the XML data model.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "arcade/net/cp932.h"
#include "arcade/net/pxd/card.h"
#include "arcade/net/pxd/csv.h"
#include "arcade/net/pxd/ranking.h"
#include "arcade/net/pxd/text.h"

namespace {

using namespace PXD;

// Converts a UTF-8 literal to CP932, the encoding in which the tests hand names to the model's
// setters and expect them back from its getters.
std::string sjis(const char* utf8) {
  std::string out;
  EXPECT_TRUE(orbsys::Utf8ToCp932(utf8, out));
  return out;
}

// Names and texts of the children of /root/data, in order.
std::vector<std::pair<std::string, std::string>> dataChildren(const std::string& request) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(request.c_str(), pugi::parse_default | pugi::parse_declaration));
  std::vector<std::pair<std::string, std::string>> out;
  // Names and texts are kept as ordered pairs, so one comparison with a Fields list catches a
  // wrong value, a swapped order, and a missing or extra element.
  for (pugi::xml_node c : doc.select_node("/root/data").node().children()) out.push_back({c.name(), c.text().get()});
  return out;
}

using Fields = std::vector<std::pair<std::string, std::string>>;

// With a null info record the request has no info element, so data is the sole child of root.
TEST(Request, EmptyDataGivesDeclarationRootAndData) {
  std::unique_ptr<CardController::CCardController> c(NewCardController("0123456789ABCDEF", nullptr));
  ASSERT_TRUE(c);
  std::string text;
  ASSERT_TRUE(c->MakeRequest(text));
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(text.c_str(), pugi::parse_default | pugi::parse_declaration));
  pugi::xml_node decl = doc.first_child();
  ASSERT_EQ(pugi::node_declaration, decl.type());
  EXPECT_STREQ("1.0", decl.attribute("version").value());
  EXPECT_STREQ("UTF-8", decl.attribute("encoding").value());
  pugi::xml_node root = doc.document_element();
  EXPECT_STREQ("root", root.name());
  ASSERT_TRUE(root.first_child());
  EXPECT_STREQ("data", root.first_child().name());
  // The card id given to the factory does not show up here: data stays empty.
  EXPECT_FALSE(root.first_child().first_child());
  EXPECT_FALSE(root.first_child().next_sibling());
}

// Covers three controllers. The expected lists fix the order of the elements in the request, which
// need not be the order in which the setters were called.
TEST(Request, UpdateRequestsKeepTheElementOrder) {
  std::unique_ptr<CardController::CCardController> cc(NewCardController("0123456789ABCDEF", nullptr));
  Card::CCard* card = NewCard();
  card->SetPlayerName(sjis("テスト太郎").c_str());
  card->SetScoreI1(-5);
  card->SetAchieveStatus("abc");
  card->SetFcol(1, 1);
  card->SetFcol(2, 2);
  card->SetFcol(3, 3);
  std::string text;
  ASSERT_TRUE(cc->MakeUpdateRequest(card, text));
  EXPECT_EQ((Fields{{"player_name", "テスト太郎"}, {"score_i1", "-5"}, {"achieve_status", "abc"},
                    {"fcol1", "1"}, {"fcol2", "2"}, {"fcol3", "3"}}),
            dataChildren(text));

  std::unique_ptr<CardDetailController::CCardDetailController> dc(NewCardDetailController("0123456789ABCDEF", nullptr));
  // Just five fields are set, yet the request carries all fourteen; the ones left alone are
  // written as "0", not skipped.
  CardDetail::CCardDetail* d = NewCardDetail();
  d->SetPcol1(7);
  d->SetScoreI1(-1);
  // 4000000000 is above the signed 32-bit maximum of 2147483647. Written through a signed int it
  // would come out as -294967296, so this value shows that the field is formatted as unsigned.
  d->SetScoreUi(6, 4000000000u);
  // The cast comes before the shift because 1 << 40 does not fit a 32-bit int. The result,
  // -1099511627776, also needs a 64-bit formatter to reach the text intact.
  d->SetScoreBi1(-(int64_t(1) << 40));
  d->SetFcol(3, 9);
  ASSERT_TRUE(dc->MakeUpdateRequest(d, text));
  EXPECT_EQ((Fields{{"pcol1", "7"}, {"pcol2", "0"}, {"pcol3", "0"}, {"score_i1", "-1"}, {"score_ui1", "0"},
                    {"score_ui2", "0"}, {"score_ui3", "0"}, {"score_ui4", "0"}, {"score_ui5", "0"},
                    {"score_ui6", "4000000000"}, {"score_bi1", "-1099511627776"}, {"fcol1", "0"},
                    {"fcol2", "0"}, {"fcol3", "9"}}),
            dataChildren(text));

  std::unique_ptr<SessionController::CSessionController> sc(NewSessionController("0123456789ABCDEF", nullptr));
  ASSERT_TRUE(sc->MakeRequest(42, text));
  EXPECT_EQ((Fields{{"player_id", "42"}}), dataChildren(text));
}

TEST(Request, InfoElementComesFirstWhenARecordIsGiven) {
  RequestInfo::CRequestInfo info;
  info.SetCardId("0123456789ABCDEF");
  info.shopId = 12;
  // The record's shopName is a plain character buffer holding CP932 bytes. The temporary string
  // from sjis lives until the end of the statement, long enough for the copy.
  std::strcpy(info.shopName, sjis("店").c_str());
  info.gameId = 3;
  std::unique_ptr<CardController::CCardController> c(NewCardController("0123456789ABCDEF", &info));
  std::string text;
  ASSERT_TRUE(c->MakeRequest(text));
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(text.c_str()));
  pugi::xml_node root = doc.document_element();
  EXPECT_STREQ("info", root.first_child().name());
  EXPECT_STREQ("data", root.first_child().next_sibling().name());
  std::vector<std::string> names;
  for (pugi::xml_node n : root.first_child().children()) names.push_back(n.name());
  // Four fields of the record were filled in, but eight elements are expected: unset ones such as
  // pref_name and mac_addr still get their element, in this fixed order.
  EXPECT_EQ((std::vector<std::string>{"card_id", "tenpo_id", "tenpo_name", "pref_name", "tenpo_ip_addr",
                                      "local_ip_addr", "mac_addr", "game_id"}),
            names);
  // The name went in as CP932 and is compared with a UTF-8 literal, so building the request must
  // have converted it.
  EXPECT_STREQ("店", root.first_child().child_value("tenpo_name"));
}

TEST(Reply, CardAndDetailReaders) {
  std::unique_ptr<CardController::CCardController> cc(NewCardController(nullptr, nullptr));
  // A null card id is replaced by a sixteen-character default, so GetCardId still returns a usable
  // string.
  EXPECT_STREQ("0000000000000000", cc->GetCardId());
  std::unique_ptr<Card::CCard> card(cc->ParseCard(
      "<root><card><card_id>0123456789ABCDEF</card_id><player_name>名前ＡＢ</player_name>"
      "<score_i1>-7</score_i1><fcol2>5</fcol2></card></root>"));
  ASSERT_TRUE(card);
  // The reply is UTF-8 while the getter returns CP932, the reverse of the conversion made for
  // requests.
  EXPECT_EQ(sjis("名前ＡＢ"), card->GetPlayerName());
  EXPECT_EQ(-7, card->GetScoreI1());
  // Elements absent from the reply do not make parsing fail: a missing text reads as empty and a
  // missing number, such as fcol3 below, as 0.
  EXPECT_STREQ("", card->GetAchieveStatus());
  EXPECT_EQ(5u, card->GetFcol(2));
  EXPECT_EQ(0u, card->GetFcol(3));
  EXPECT_EQ(nullptr, cc->ParseCard("<root><card>"));             // does not load
  EXPECT_EQ(nullptr, cc->ParseCard("<root><other/></root>"));    // no record node
  EXPECT_EQ(nullptr, cc->ParseCard("<root>\xff\xfe</root>"));    // not UTF-8

  std::unique_ptr<CardDetailController::CCardDetailController> dc(NewCardDetailController(nullptr, nullptr));
  // The list reader expects record elements inside card_detail, whereas ParseCardDetail further
  // down reads the fields directly under card_detail. Both use the same controller.
  std::unique_ptr<CardDetails::CCardDetails> list(dc->ParseCardDetails(
      "<root><card_detail><record><pcol1>1</pcol1></record><record><pcol1>2</pcol1></record>"
      "<record><pcol1>3</pcol1><score_bi1>9000000000</score_bi1></record></card_detail></root>"));
  ASSERT_TRUE(list);
  ASSERT_EQ(3, list->GetCount());
  // Records keep their document order: index 0 holds pcol1 = 1 and index 2 holds pcol1 = 3.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(uint32_t(i + 1), list->GetAt(i)->GetPcol(1));
  EXPECT_EQ(9000000000LL, list->GetAt(2)->GetScoreBi1());
  // An index equal to the count gives null instead of reading past the end.
  EXPECT_EQ(nullptr, list->GetAt(3));
  std::unique_ptr<CardDetail::CCardDetail> d(dc->ParseCardDetail(
      "<root><card_detail><score_bi1>4294967297</score_bi1><last_play_tenpo_id>-3</last_play_tenpo_id>"
      "</card_detail></root>"));
  ASSERT_TRUE(d);
  // 4294967297 is 2^32 + 1, so a reader that cut it to 32 bits would return 1.
  EXPECT_EQ(4294967297LL, d->GetScoreBi1());
  EXPECT_EQ(-3, d->GetLastPlayTenpoId());
}

// The same reply text goes through two readers with different expiry values. With expires = 600
// the session is valid; with 0 it is still parsed and returned, but IsValid is false. A caller
// therefore has to check both the pointer and IsValid.
TEST(Reply, SessionValidity) {
  std::unique_ptr<SessionController::CSessionController> sc(NewSessionController(nullptr, nullptr));
  const char* full =
      "<root><session><card_id>0123456789ABCDEF</card_id><mac_addr>00-11</mac_addr>"
      "<session_id>S1</session_id><expires>%d</expires><player_id>8</player_id></session></root>";
  char text[512];
  std::snprintf(text, sizeof text, full, 600);
  std::unique_ptr<Session::CSession> s(sc->ParseSessionReply(text));
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->IsValid());
  EXPECT_EQ(8, s->GetPlayerId());
  std::snprintf(text, sizeof text, full, 0);
  // The text still contains player_id 8. ParseSession leaves that field at 0, while
  // ParseSessionReply above filled it in.
  s.reset(sc->ParseSession(text));
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->IsValid());
  EXPECT_EQ(0, s->GetPlayerId());  // the base reader leaves it
}

TEST(Text, FieldsAreCutAtCharacterBoundaries) {
  Card::CCard card;
  std::string name = "A" + sjis("一二三四五六七八九十一二三四五六");  // 1 + 32 bytes
  card.SetPlayerName(name.c_str());
  // The name is 1 + 16 * 2 = 33 bytes. The kept 31 bytes are the "A" and fifteen whole characters;
  // a cut at 32 would leave the first byte of the sixteenth character without its second.
  EXPECT_EQ(name.substr(0, 31), card.GetPlayerName());
  std::string utf8;
  EXPECT_TRUE(Text::SjisToUtf8(card.GetPlayerName(), utf8));
  std::u16string wide;
  // Ansi is the CP932 side here: the input comes from sjis, and the UTF-16 result is then written
  // back out as UTF-8.
  ASSERT_TRUE(Text::ToWide(sjis("表示"), Text::CodePage::Ansi, wide));
  EXPECT_EQ(u"表示", wide);
  std::string back;
  ASSERT_TRUE(Text::FromWide(wide, Text::CodePage::Utf8, back));
  EXPECT_EQ("表示", back);
}

TEST(Ranking, RequestFiltersAndReplies) {
  std::unique_ptr<PCol1ScoreRankController::CPCol1ScoreRankController> c(NewPCol1ScoreRankController(nullptr));
  ASSERT_TRUE(c);
  std::string text;
  ASSERT_TRUE(c->RequestByPcol(0, 10, 3, text));
  EXPECT_EQ((Fields{{"offset", "0"}, {"row_count", "10"}, {"pcol1", "3"}}), dataChildren(text));
  // The argument order differs from the element order: 7 is the rank and 1 and 2 are the pcol
  // filters, yet rank is written after both of them.
  ASSERT_TRUE(c->RequestByRank(5, 20, 7, 1, 2, text));
  EXPECT_EQ((Fields{{"offset", "5"}, {"row_count", "20"}, {"pcol1", "1"}, {"pcol2", "2"}, {"rank", "7"}}),
            dataChildren(text));
  ASSERT_TRUE(c->RequestByCardId(0, 10, "0123456789ABCDEF", text));
  EXPECT_EQ((Fields{{"offset", "0"}, {"row_count", "10"}, {"card_id", "0123456789ABCDEF"}}), dataChildren(text));

  std::string reply = "<root><pcol1_score_rank>";
  // One hundred and twenty records go in and one hundred come out. The surplus is dropped from the
  // end without failing the parse, so index 99 holds record id 100 and index 100 gives null.
  for (int i = 0; i < 120; ++i)
    reply += "<record id=\"" + std::to_string(i + 1) + "\"><rank>" + std::to_string(i + 1) + "</rank></record>";
  reply += "</pcol1_score_rank></root>";
  std::unique_ptr<PCol1ScoreRanks::CPCol1ScoreRanks> ranks(c->ParseRanks(reply.c_str()));
  ASSERT_TRUE(ranks);
  EXPECT_EQ(100, ranks->GetCount());
  EXPECT_EQ(100, ranks->GetAt(99)->GetRecordId());
  EXPECT_EQ(nullptr, ranks->GetAt(100));

  std::unique_ptr<WTPCol1ScoreRankController::CWTPCol1ScoreRankController> w(NewWTPCol1ScoreRankController(nullptr));
  std::unique_ptr<WTPCol1ScoreRanks::CWTPCol1ScoreRanks> wr(w->ParseRanks(
      "<root><w_t_pcol1_score_rank><record><score_bi1>-12345678901</score_bi1><player_name>ＡＢＣ</player_name>"
      "</record><record id=\"4\"><score_bi1>9223372036854775807</score_bi1></record></w_t_pcol1_score_rank></root>"));
  ASSERT_TRUE(wr);
  ASSERT_EQ(2, wr->GetCount());
  // The first record has no id attribute, which reads as 0 and does not reject the record.
  EXPECT_EQ(0, wr->GetAt(0)->GetRecordId());
  EXPECT_EQ(-12345678901LL, wr->GetAt(0)->GetScoreBi1());
  EXPECT_EQ(sjis("ＡＢＣ"), wr->GetAt(0)->GetPlayerName());
  // The largest signed 64-bit value must survive exactly. Parsing it by way of a double would
  // round it up to 2^63, which is out of range.
  EXPECT_EQ(INT64_MAX, wr->GetAt(1)->GetScoreBi1());
  // Each ranking has its own element name. A well-formed reply for another ranking gives null, not
  // an empty list.
  EXPECT_EQ(nullptr, w->ParseRanks("<root><pcol1_score_rank/></root>"));  // other ranking's node
}

TEST(GameServerInfo, SplitsAndLooksUp) {
  struct Case {
    const char* text;
    int count;
    const char* key;
    const char* value;  // null: none
  };
  // The count covers pieces without "=" too: "plain" is counted but has no value to find. A piece
  // splits at its first "=", so "k=x=y" gives k the value "x=y". Keys are case-sensitive, and of
  // eleven pairs the first ten are kept, so p9 is found and p10 is not.
  const Case cases[] = {
      {"a=1,b=2,plain", 3, "b", "2"},
      {"a=1,b=2,plain", 3, "plain", nullptr},
      {"k=x=y", 1, "k", "x=y"},
      {"A=1", 1, "a", nullptr},
      {"p0=0,p1=1,p2=2,p3=3,p4=4,p5=5,p6=6,p7=7,p8=8,p9=9,p10=10", 10, "p10", nullptr},
      {"p0=0,p1=1,p2=2,p3=3,p4=4,p5=5,p6=6,p7=7,p8=8,p9=9,p10=10", 10, "p9", "9"},
      {"server=x,card_id=0123456789ABCDEF", 2, "card_id", "0123456789ABCDEF"},
  };
  for (const Case& k : cases) {
    std::unique_ptr<GameServerInfo::CGameServerInfo> info(NewGameServerInfo());
    info->SetText(k.text);
    std::unique_ptr<CsvParams::CCsvParams> p(info->Parse());
    ASSERT_TRUE(p);
    EXPECT_EQ(k.count, p->GetCount()) << k.text;
    const char* v = p->Find(k.key);
    // A null in the table demands a null result; an empty string from Find would fail the check.
    if (k.value)
      EXPECT_STREQ(k.value, v) << k.text << " " << k.key;
    else
      EXPECT_EQ(nullptr, v) << k.text << " " << k.key;
  }
}

TEST(Xml, FailuresGiveNone) {
  // One object serves the whole test, so the second Load also shows that a failed one does not
  // block a later success.
  Xml::CXml x;
  EXPECT_FALSE(x.Load("<a><b></a>"));
  EXPECT_TRUE(x.Load("<a><b>1</b></a>"));
  // pugixml reports a malformed XPath by throwing when exceptions are enabled; Select has to turn
  // that into an empty result.
  EXPECT_FALSE(x.Select("/a/[["));  // malformed path: no exception
  std::string t;
  EXPECT_TRUE(x.ChildText(x.Select("/a"), "b", t));
  EXPECT_EQ("1", t);
  // A missing child is reported through the return value, which lets a caller tell it apart from a
  // child whose text is empty.
  EXPECT_FALSE(x.ChildText(x.Select("/a"), "c", t));
}

}  // namespace
