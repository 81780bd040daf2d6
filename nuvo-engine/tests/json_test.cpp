/*
 * Pins the JSON document type together with its reader and writer. A number keeps the text it was
 * read with, so parsing and writing back in compact style returns canonical text unchanged, and
 * equality compares number texts rather than values. Arrays of numbers can also be held packed as
 * doubles, or past a bound as a bare length, and tests here hold those forms to the same texts and
 * equality as ordinary items, or to their stated differences. Reader errors are checked down to
 * message, line and column. Wrong-kind access is expected to panic, while failed lookups answer
 * nullptr.
 */
#include "json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "heap_budget.h"
#include "panic.h"

namespace nuvo {
namespace {

// For texts a test expects to be valid. A parse error is recorded with its position and a default
// Json returned, so the caller goes on and may report further mismatches that follow from the
// first.
Json parse_ok(std::string_view text) {
  auto r = parse_json(text);
  if (!r) ADD_FAILURE() << "parse failed for " << text << ": " << r.error().text();
  return r ? std::move(*r) : Json();
}

// ------------------------------------------------------------- round trips

// Compact text that must come back byte for byte after parse + compact write.
TEST(JsonRoundTrip, CompactTextSurvivesByteForByte) {
  // A row belongs here just when its text is already in the writer's own form: no blanks, a bare
  // slash, short escapes where they exist and lowercase hex digits in the others. Number texts may
  // be of any valid spelling, since they are not rewritten. Other layouts go in the normalising
  // test below.
  const std::string_view cases[] = {
      R"(1.50)",
      R"(-0)",
      R"(1e400)",
      R"(-1e-400)",
      R"(1234567890123456789012345678901234567890)",
      R"(-0.0)",
      R"(1E+2)",
      R"(2.50e-07)",
      R"(0)",
      R"(null)",
      R"(true)",
      R"("")",
      R"([])",
      R"({})",
      R"({"z":1,"a":2,"m":[3,{"y":null,"b":false}]})",
      R"({"k":1,"k":2,"k":[1.0]})",  // duplicate keys kept, in order
      R"(["é","日本","😀","a\"b\\c\n\r\t\b\f\u0000\u001f","/"])",
      R"([[[[[]]]],{"":{"":""}}])",
  };
  for (std::string_view text : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(json_text(parse_ok(text)), text);
  }
}

// None of these texts would survive a trip through a double: 1.50 would lose its last zero, -0
// would gain a fraction, 1e400 would overflow and the 40-digit integer would be rounded. The
// Python style changes the blanks after ',' and ':' and leaves the numbers alone.
TEST(JsonRoundTrip, NumberTextIsKeptExactly) {
  const Json doc = parse_ok(R"({"a": 1.50, "b": -0, "c": 1e400, "d": 1234567890123456789012345678901234567890})");
  const JsonObject& m = doc.members();
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(m[0].value.number_text(), "1.50");
  EXPECT_EQ(m[1].value.number_text(), "-0");
  EXPECT_EQ(m[2].value.number_text(), "1e400");
  EXPECT_EQ(m[3].value.number_text(), "1234567890123456789012345678901234567890");
  EXPECT_EQ(json_text(doc, JsonStyle::Python),
            R"({"a": 1.50, "b": -0, "c": 1e400, "d": 1234567890123456789012345678901234567890})");
}

TEST(JsonRoundTrip, WhitespaceAndEscapesAreNormalised) {
  // Input layout is not kept; the writer produces its canonical form.
  const struct {
    std::string_view in, compact, python;
  } cases[] = {
      {" [ 1 ,\n\t2 ] ", "[1,2]", "[1, 2]"},
      {"{ \"a\" :\r\n{ } , \"b\":[ ] }", R"({"a":{},"b":[]})", R"({"a": {}, "b": []})"},
      {R"("\/\u0041\u00e9\u65E5")", R"("/Aé日")", R"("/Aé日")"},
      {R"("\ud83d\ude00")", "\"😀\"", "\"😀\""},
      {R"("\u0007\u000B")", R"("\u0007\u000b")", R"("\u0007\u000b")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    const Json doc = parse_ok(c.in);
    EXPECT_EQ(json_text(doc, JsonStyle::Compact), c.compact);
    EXPECT_EQ(json_text(doc, JsonStyle::Python), c.python);
  }
}

// --------------------------------------------------------------- writing

TEST(JsonWriter, PythonStyleMatchesJsonDumps) {
  // Expected texts from /usr/bin/python3: json.dumps(v, ensure_ascii=False).
  Json doc = Json::object();
  JsonArray a;
  a.push_back(Json::integer(1));
  a.push_back(Json::real(2.5));
  a.push_back(Json::null());
  a.push_back(Json::boolean(true));
  a.push_back(Json::string("x\"\\\n\r\t\b\f\x01\x1f\x7f" "é😀"));
  doc.add("a", Json::array(std::move(a)));
  doc.add("b", Json::object());
  doc.add("c", Json::array());
  EXPECT_EQ(json_text(doc, JsonStyle::Python),
            "{\"a\": [1, 2.5, null, true, \"x\\\"\\\\\\n\\r\\t\\b\\f\\u0001\\u001f\x7f" "é😀\"], \"b\": {}, \"c\": []}");
  EXPECT_EQ(json_text(doc, JsonStyle::Compact),
            "{\"a\":[1,2.5,null,true,\"x\\\"\\\\\\n\\r\\t\\b\\f\\u0001\\u001f\x7f" "é😀\"],\"b\":{},\"c\":[]}");
}

TEST(JsonWriter, RunsOfRealsAmongOtherItems) {
  // Reals are written in runs: at the start and end of an array, after and
  // before items of other kinds, and in nested arrays.
  JsonArray inner;
  inner.push_back(Json::real(1e-7));
  inner.push_back(Json::real(-123.25));
  JsonArray a;
  // The sum is not the double nearest 0.3, so its shortest text that reads back the same is
  // 0.30000000000000004. Writing fewer digits would change the value.
  a.push_back(Json::real(0.1 + 0.2));
  a.push_back(Json::real(-0.0));
  a.push_back(Json::string("s"));
  a.push_back(Json::real(1e16));
  // A number given as text keeps its spelling. A real of the same value would be written 1.5, so
  // this item shows that the writing of reals around it does not touch it.
  a.push_back(Json::number("1.50"));
  a.push_back(Json::array(std::move(inner)));
  a.push_back(Json::real(100.0));
  a.push_back(Json::real(-0.0001234));
  const Json doc = Json::array(std::move(a));
  // Python: json.dumps([0.1 + 0.2, -0.0, "s", 1e16, 1.50, [1e-7, -123.25], 100.0, -0.0001234])
  // (1.50 kept as written)
  EXPECT_EQ(json_text(doc, JsonStyle::Python),
            R"([0.30000000000000004, -0.0, "s", 1e+16, 1.50, [1e-07, -123.25], 100.0, -0.0001234])");
  EXPECT_EQ(json_text(doc, JsonStyle::Compact),
            R"([0.30000000000000004,-0.0,"s",1e+16,1.50,[1e-07,-123.25],100.0,-0.0001234])");
}

// Both writers append to the string and do not clear it, nor do they put a separator between
// calls; that is left to the caller. The expected text here is therefore not one JSON document.
TEST(JsonWriter, AppendsToExistingText) {
  std::string out = "answer=";
  write_json(out, parse_ok(R"({"outcome":"SOLVED","value":null})"), JsonStyle::Python);
  write_json_string(out, " tail");
  EXPECT_EQ(out, R"(answer={"outcome": "SOLVED", "value": null}" tail")");
}

TEST(JsonWriter, EveryControlCharacterIsEscapedLikePython) {
  std::string all;
  for (int c = 0; c < 0x20; ++c) all.push_back(static_cast<char>(c));
  std::string out;
  write_json_string(out, all);
  // Python: json.dumps(''.join(map(chr, range(32))), ensure_ascii=False)
  EXPECT_EQ(out,
            R"("\u0000\u0001\u0002\u0003\u0004\u0005\u0006\u0007\b\t\n\u000b\f\r\u000e\u000f)"
            R"(\u0010\u0011\u0012\u0013\u0014\u0015\u0016\u0017\u0018\u0019\u001a\u001b\u001c\u001d\u001e\u001f")");
}

// The rows sit on both sides of the points where repr changes form: 1e15 is written out in full
// but 1e16 takes an exponent, and 0.0001 is plain while 1e-5 becomes 1e-05. A whole value keeps
// ".0", so that it reads back as a real. The last rows are the smallest subnormals and the largest
// double.
TEST(JsonBuilders, RealIsPythonRepr) {
  // Expected texts are Python's repr(float) (what json.dumps writes).
  const struct {
    double value;
    std::string_view text;
  } cases[] = {
      {2.0, "2.0"},
      {0.5, "0.5"},
      {-0.0, "-0.0"},
      {0.0, "0.0"},
      {0.1, "0.1"},
      {123.0, "123.0"},
      {13.0, "13.0"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},
      {12345678901234567.0, "1.2345678901234568e+16"},
      {123456789012345.6, "123456789012345.6"},
      {0.0001, "0.0001"},
      {1e-5, "1e-05"},
      {-1.5e-7, "-1.5e-07"},
      {1.5e300, "1.5e+300"},
      {1e22, "1e+22"},
      {5e-324, "5e-324"},
      {1.5e-323, "1.5e-323"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Json j = Json::real(c.value);
    ASSERT_TRUE(j.is_number());
    EXPECT_EQ(j.number_text(), c.text);
    EXPECT_EQ(json_text(j), c.text);
    EXPECT_EQ(j.number_as_double(), c.value);
    // A real does not read as an integer even when it is whole, because its text has a fraction or
    // an exponent: 2.0 gives nothing here, where the integer 2 would give 2.
    EXPECT_EQ(j.number_as_int64(), std::nullopt);
    // A real equals the number of the same text, and only that one.
    EXPECT_EQ(j, Json::number(c.text));
    EXPECT_EQ(Json::number(c.text), j);
    // The extra digit leaves a valid number text, as Json::number requires. For 2.0 it makes 2.00,
    // the same value with another text, and for 1e+16 it makes 1e+160; both must compare unequal.
    EXPECT_NE(j, Json::number(std::string(c.text) + "0"));
    EXPECT_EQ(j, Json::real(c.value));
  }
  // The doubles 0.0 and -0.0 are equal in C++, but their texts differ, so the Json values differ
  // too. Comparing reals by == on the doubles would break this.
  EXPECT_NE(Json::real(0.0), Json::real(-0.0));
  EXPECT_NE(Json::real(2.0), Json::integer(2));
  // JSON has no spelling for NaN or the infinities, so a real made from one becomes null at once,
  // and code that builds reals must expect a value that is not a number.
  EXPECT_TRUE(Json::real(std::numeric_limits<double>::quiet_NaN()).is_null());
  EXPECT_TRUE(Json::real(std::numeric_limits<double>::infinity()).is_null());
  EXPECT_TRUE(Json::real(-std::numeric_limits<double>::infinity()).is_null());
}

TEST(JsonBuilders, IntegerAndNumberText) {
  EXPECT_EQ(Json::integer(0).number_text(), "0");
  EXPECT_EQ(Json::integer(-42).number_text(), "-42");
  EXPECT_EQ(Json::integer(std::numeric_limits<std::int64_t>::min()).number_text(), "-9223372036854775808");
  EXPECT_EQ(Json::number("1.50").number_text(), "1.50");
  // Json::number panics on a text outside the JSON grammar instead of returning an error, so text
  // from elsewhere has to be checked with is_json_number_text first. The check is on grammar and
  // not on range: 1e400 below passes though no double holds it.
  for (std::string_view bad : {"", "+1", "01", "1.", ".5", "1e", "NaN", "Infinity", " 1", "1 ", "0x10", "--1"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(is_json_number_text(bad));
    EXPECT_THROW(Json::number(bad), Panic);
  }
  for (std::string_view good : {"0", "-0", "1.50", "1e400", "-0.0E-0", "12e+3"}) {
    EXPECT_TRUE(is_json_number_text(good)) << good;
  }
}

// --------------------------------------------------------------- document

TEST(JsonDocument, KindsAndAccessors) {
  const Json doc = parse_ok(R"([null, true, 3, "s", [1], {"k": 2}])");
  const JsonKind kinds[] = {JsonKind::Null,   JsonKind::Bool,  JsonKind::Number,
                            JsonKind::String, JsonKind::Array, JsonKind::Object};
  ASSERT_EQ(doc.items().size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(doc.items()[i].kind(), kinds[i]) << i;
  EXPECT_TRUE(doc.item(1)->as_bool());
  EXPECT_EQ(doc.item(3)->as_string(), "s");
  // item and find answer nullptr both for a missing element and for a value of the wrong kind, so
  // a lookup needs no kind check, though its pointer does need a null check. The typed accessors
  // further down panic on the wrong kind instead.
  EXPECT_EQ(doc.item(6), nullptr);
  EXPECT_EQ(doc.item(0)->item(0), nullptr);
  EXPECT_EQ(doc.find("k"), nullptr);  // not an object
  EXPECT_EQ(doc.item(5)->find("k")->number_text(), "2");
  EXPECT_THROW((void)doc.as_string(), Panic);
  EXPECT_THROW((void)doc.item(2)->as_bool(), Panic);
  EXPECT_THROW((void)doc.item(3)->number_text(), Panic);
  EXPECT_THROW((void)doc.members(), Panic);
  EXPECT_THROW((void)doc.item(5)->items(), Panic);
}

TEST(JsonDocument, DuplicateKeysKeptAndFindReturnsFirst) {
  Json doc = parse_ok(R"({"a": 1, "b": 2, "a": 3})");
  ASSERT_EQ(doc.members().size(), 3u);
  EXPECT_EQ(doc.find("a")->number_text(), "1");
  EXPECT_EQ(doc.find("c"), nullptr);
  doc.set("a", Json::string("x"));  // replaces the first, keeps its place
  doc.set("c", Json::null());       // appends
  // add appends without looking for the key, so the document ends with two members named b, and
  // find would still answer the earlier one. set is the call that replaces.
  doc.add("b", Json::boolean(false));
  EXPECT_EQ(json_text(doc), R"({"a":"x","b":2,"a":3,"c":null,"b":false})");
}

// Adding to a value of the wrong kind panics and does not turn the number into an array or object.
TEST(JsonDocument, MutationOfWrongKindPanics) {
  Json n = Json::integer(1);
  EXPECT_THROW(n.push_back(Json()), Panic);
  EXPECT_THROW(n.add("k", Json()), Panic);
  EXPECT_THROW(n.set("k", Json()), Panic);
}

TEST(JsonDocument, StructuralEquality) {
  EXPECT_EQ(parse_ok(R"({"a": [1, "x", null]})"), parse_ok(R"({"a":[1,"x",null]})"));
  // Strings compare after decoding, so an escaped character equals the character itself. Numbers,
  // by contrast, compare as written.
  EXPECT_EQ(parse_ok(R"("\u00e9")"), Json::string("é"));
  EXPECT_NE(parse_ok("1.0"), parse_ok("1"));  // numbers compare by text
  EXPECT_NE(parse_ok(R"({"a":1,"b":2})"), parse_ok(R"({"b":2,"a":1})"));  // order matters
  EXPECT_NE(parse_ok("[1]"), parse_ok("[1,1]"));
  EXPECT_NE(parse_ok(R"("1")"), parse_ok("1"));
  EXPECT_NE(Json::null(), Json::boolean(false));
}

TEST(JsonDocument, NumberReadings) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    std::string_view text;
    std::optional<std::int64_t> as_int;
    double as_double;
  } cases[] = {
      {"3", 3, 3.0},
      {"3.0", std::nullopt, 3.0},
      {"-0", 0, -0.0},
      {"1e2", std::nullopt, 100.0},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max(), 9223372036854775807.0},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min(), -9223372036854775808.0},
      {"9223372036854775808", std::nullopt, 9223372036854775808.0},
      {"12345678901234567890", std::nullopt, 12345678901234567890.0},
      {"0.1", std::nullopt, 0.1},
      {"1e400", std::nullopt, inf},
      {"-1e400", std::nullopt, -inf},
      {"123456789e99999999999999999999", std::nullopt, inf},
      {"1e-400", std::nullopt, 0.0},
      {"-1e-400", std::nullopt, -0.0},
      {"0.0000001e-320", std::nullopt, 0.0},
      {"1000000e-330", std::nullopt, 0.0},
      {"2.4e-324", std::nullopt, 0.0},
      {"2.5e-324", std::nullopt, 4.9406564584124654e-324},
      {"0e999999", std::nullopt, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Json j = parse_ok(c.text);
    EXPECT_EQ(j.number_as_int64(), c.as_int);
    const std::optional<double> d = j.number_as_double();
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(*d, c.as_double);
    // The comparison above treats 0.0 and -0.0 as equal, so the sign is checked apart for rows
    // such as -0 and -1e-400.
    EXPECT_EQ(std::signbit(*d), std::signbit(c.as_double));
  }
  EXPECT_EQ(Json::string("3").number_as_int64(), std::nullopt);
  EXPECT_EQ(Json().number_as_double(), std::nullopt);
}

// ---------------------------------------------------------------- reading

TEST(JsonReader, EscapesAndSurrogatePairs) {
  const struct {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u0041\u00E9\u20ac")", "Aé€"},
      {R"("\u0000")", std::string_view("\0", 1)},
      {R"("\uD834\uDD1E")", "𝄞"},
      {R"("\ud83d\ude00x")", "😀x"},
      {R"("\uDBFF\uDFFF")", "\xF4\x8F\xBF\xBF"},
      {R"("\uD800\uDC00")", "\xF0\x90\x80\x80"},
      {R"("\uFFFF")", "\xEF\xBF\xBF"},
      {"\"é日😀\x7f\"", "é日😀\x7f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(parse_ok(c.in).as_string(), c.out);
  }
}

// Long runs of plain bytes are skipped a word at a time: an escape, a
// multibyte character, a control character, the closing quote or the end of
// the text is found at every offset within a word.
TEST(JsonReader, StringsWithTheirFirstSpecialByteAtEveryOffset) {
  const std::string plain = "0123456789, abcdefghijklmnopq";
  // Offsets 0 to 17 cover two words of eight bytes and the start of a third, so a special byte
  // falls on each position of a word and also just past a word's end. Shortening the range would
  // leave some of these unchecked.
  for (std::size_t at = 0; at <= 17; ++at) {
    const std::string head = plain.substr(0, at);
    SCOPED_TRACE(at);
    EXPECT_EQ(parse_ok("\"" + head + "\\n" + plain + "\"").as_string(), head + "\n" + plain);
    EXPECT_EQ(parse_ok("\"" + head + "\\\"" + plain + "\"").as_string(), head + "\"" + plain);
    EXPECT_EQ(parse_ok("\"" + head + "\u00e9" + plain + "\"").as_string(), head + "\u00e9" + plain);
    // 0x7f is an ordinary byte although it borders both the control and the non-ASCII ranges as
    // scans often test them; it must be kept and not end the run.
    EXPECT_EQ(parse_ok("\"" + head + "\x7f\"").as_string(), head + "\x7f");
    EXPECT_EQ(parse_ok("[\"" + head + "\"]").items()[0].as_string(), head);
    EXPECT_EQ(parse_json("\"" + head + "\t" + plain + "\"").error().message, "Invalid control character in string");
    EXPECT_EQ(parse_json("\"" + head + plain).error().message, "Unterminated string");
  }
}

TEST(JsonReader, ErrorsCarryMessageLineAndColumn) {
  const struct {
    std::string_view in;
    std::string_view message;
    std::size_t line, column;
  } cases[] = {
      {"", "Expecting value", 1, 1},
      {"   ", "Expecting value", 1, 4},
      {"\n\n  ", "Expecting value", 3, 3},
      {"[1,]", "Illegal trailing comma before end of array", 1, 3},
      {"{\"a\":1,}", "Illegal trailing comma before end of object", 1, 7},
      {"[1 2]", "Expecting ',' delimiter", 1, 4},
      {"[1", "Expecting ',' delimiter", 1, 3},
      {"{\"a\" 1}", "Expecting ':' delimiter", 1, 6},
      {"{\"a\":1 \"b\":2}", "Expecting ',' delimiter", 1, 8},
      {"{a:1}", "Expecting property name enclosed in double quotes", 1, 2},
      {"{\"a\":1,\n 'b':2}", "Expecting property name enclosed in double quotes", 2, 2},
      {"{", "Expecting property name enclosed in double quotes", 1, 2},
      {"[", "Expecting value", 1, 2},
      {"1 2", "Extra data", 1, 3},
      {"{} x", "Extra data", 1, 4},
      {"// c\n1", "Expecting value", 1, 1},
      {"[1] /* c */", "Extra data", 1, 5},
      {"NaN", "Expecting value", 1, 1},
      {"[-Infinity]", "Expecting digit after '-'", 1, 3},
      {"tru", "Expecting value", 1, 1},
      {"nulll", "Extra data", 1, 5},
      {"True", "Expecting value", 1, 1},
      {"01", "Leading zeros are not allowed", 1, 2},
      {"[-012]", "Leading zeros are not allowed", 1, 4},
      {"+1", "Expecting value", 1, 1},
      {".5", "Expecting value", 1, 1},
      {"1.", "Expecting digit after '.'", 1, 3},
      {"1.e5", "Expecting digit after '.'", 1, 3},
      {"1e", "Expecting digit in exponent", 1, 3},
      {"1e+", "Expecting digit in exponent", 1, 4},
      {"0x10", "Extra data", 1, 2},
      {"\"abc", "Unterminated string", 1, 1},
      {"[\"a\\", "Unterminated string", 1, 2},
      {"\"a\tb\"", "Invalid control character in string", 1, 3},
      {"[\n\"é\nx\"]", "Invalid control character in string", 2, 3},
      {R"("\x41")", "Invalid \\escape", 1, 2},
      {R"("\u12")", "Invalid \\uXXXX escape", 1, 3},  // at the 'u', as Python
      {R"("ab\u12G4")", "Invalid \\uXXXX escape", 1, 5},
      {R"("\uD800")", "Lone surrogate in \\uXXXX escape", 1, 2},
      {R"("\uD800x")", "Lone surrogate in \\uXXXX escape", 1, 2},
      {R"("\uDC00\uD800")", "Lone surrogate in \\uXXXX escape", 1, 2},
      {R"("é\uD800\u0041")", "Lone surrogate in \\uXXXX escape", 1, 3},
      {R"("\uD800\uZZZZ")", "Invalid \\uXXXX escape", 1, 9},
      {"\"\xff\"", "Invalid UTF-8 in string", 1, 2},
      {"\"é\xc3\"", "Invalid UTF-8 in string", 1, 3},        // truncated sequence
      {"\"\xc0\xaf\"", "Invalid UTF-8 in string", 1, 2},      // overlong "/"
      {"\"\xe0\x9f\xbf\"", "Invalid UTF-8 in string", 1, 2},  // overlong U+07FF
      {"\"\xf0\x8f\xbf\xbf\"", "Invalid UTF-8 in string", 1, 2},  // overlong U+FFFF
      {"\"\xed\xa0\x80\"", "Invalid UTF-8 in string", 1, 2},  // encoded surrogate
      {"\"\xf4\x90\x80\x80\"", "Invalid UTF-8 in string", 1, 2},  // above U+10FFFF
      {"\"\x80\"", "Invalid UTF-8 in string", 1, 2},
      {"\xef\xbb\xbf{}", "Expecting value", 1, 1},  // byte order mark
      {"{\"日本\": 1,\n  \"ü\": [1, 2,, 3]}", "Expecting value", 2, 14},
      {"[\"😀😀\", x]", "Expecting value", 1, 8},
      {std::string_view("[1,\0]", 5), "Expecting value", 1, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    const auto r = parse_json(c.in);
    // Ends the test when a row parses after all, since the lines below read the error, which would
    // not exist.
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message, c.message);
    EXPECT_EQ(r.error().line, c.line);
    EXPECT_EQ(r.error().column, c.column);
  }
}

TEST(JsonReader, ErrorText) {
  const auto r = parse_json("{\n  \"a\": tru\n}");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text(), "Expecting value: line 2 column 8");
}

// Arrays read packed are the same documents as arrays read item by item:
// the same texts, equal both ways, also once an item unpacks them.
TEST(JsonReader, PackedArraysKeepEveryText) {
  // An array stays packed here if each number's text can be rebuilt from its double. 2.50 and 1e5
  // fail because the writer would spell them otherwise, and the integer -0 because its sign and
  // missing fraction cannot both be kept. 9007199254740992 is 2^53 and passes; the next integer
  // has no double of its own and would change. Any item that is not a number also keeps the array
  // unpacked.
  const struct {
    std::string_view text;
    bool stays_packed;
  } cases[] = {
      {"[1, 2.5, -3, 0.1, -0.0, 1e+16, 1e-05, 9007199254740992, -9007199254740992]", true},
      {"[]", true},
      {"[[1, 2], [3.5]]", false},  // only the inner arrays are packed
      {"[1, 2.50]", false},       // not the shortest text of 2.5
      {"[1, 1e5]", false},
      {"[-0, 1]", false},
      {"[9007199254740993]", false},
      {"[1, 1e400]", false},
      {"[1, \"a\", null, true]", false},
      {"[1.0, [2]]", false},
  };
  for (const auto& c : cases) {
    const Json items = parse_ok(c.text);
    const auto packed = parse_json(c.text, JsonNumbers::Packed);
    // A second copy is read so that each direction of == meets a document the other comparison has
    // not touched. The writing check below reads a third for the same reason.
    const auto again = parse_json(c.text, JsonNumbers::Packed);
    ASSERT_TRUE(packed && again) << c.text;
    EXPECT_EQ(packed->packed_numbers() != nullptr, c.stays_packed) << c.text;
    EXPECT_EQ(*packed, items) << c.text;
    EXPECT_EQ(items, *again) << c.text;
    EXPECT_EQ(json_text(*parse_json(c.text, JsonNumbers::Packed)), json_text(items)) << c.text;
  }
  const auto numbers = parse_json("[3, 0.25, -7]", JsonNumbers::Packed);
  ASSERT_TRUE(numbers && numbers->packed_numbers());
  EXPECT_EQ(*numbers->packed_numbers(), (std::vector<double>{3.0, 0.25, -7.0}));
  // Asking for an item builds the items and drops the packed form, even though the document is
  // const. Code that wants the doubles must take them before it calls item or items, and must not
  // keep the pointer past such a call.
  EXPECT_EQ(numbers->item(2)->number_as_int64(), -7);
  EXPECT_EQ(numbers->packed_numbers(), nullptr);  // the items, once asked for, replace the packing
  EXPECT_EQ(numbers->items()[1].number_text(), "0.25");
}

// A long array read packed holds its numbers as doubles whatever their
// texts: item by item, as a few texts other than the shortest ("100.50",
// "1e2", "-0") made it before, it held some 80 bytes a number, and a list the
// procedures' counts accepted passed the request's memory while it was read.
TEST(JsonReader, ALongArrayHoldsItsNumbersByValueWhateverTheirTexts) {
  constexpr std::size_t kCount = 100'000;
  const auto array = [](std::string_view first) {
    std::string text = "[" + std::string(first);
    for (std::size_t i = 1; i < kCount; ++i) text += i % 3 == 0 ? ", 100.50" : i % 3 == 1 ? ", 1e2" : ", -0";
    return text + "]";
  };
  for (const std::string_view first : {"7", "100.50"}) {
    // Built before the budget scope opens, so the text itself is not counted in the peak. The two
    // starts differ in whether the first number already has a text its double cannot reproduce.
    const std::string text = array(first);
    std::optional<std::expected<Json, JsonError>> read;
    std::int64_t peak = 0;
    {
      // The budget of 2^30 bytes is far above what the read should need, so the scope serves to
      // measure here and not to refuse. The result is declared outside it and the peak is read
      // before it closes.
      const HeapBudgetScope scope(std::uint64_t{1} << 30);
      read = parse_json(text, JsonNumbers::Packed);
      peak = scope.peak_bytes();
    }
    ASSERT_TRUE(*read) << first;
    const std::vector<double>* numbers = (**read).packed_numbers();
    ASSERT_NE(numbers, nullptr) << first;
    ASSERT_EQ(numbers->size(), kCount);
    EXPECT_EQ((*numbers)[0], first == "7" ? 7.0 : 100.5);
    EXPECT_EQ((*numbers)[kCount - 1], 100.5);
    EXPECT_EQ((*numbers)[kCount - 2], -0.0);
    // The comparison above would also accept 0.0, so the sign that the text -0 carries is checked
    // separately.
    EXPECT_TRUE(std::signbit((*numbers)[kCount - 2]));
    EXPECT_EQ((*numbers)[kCount - 3], 100.0);
    // The doubles, grown by doubling, and a bit each.
    EXPECT_LT(peak, static_cast<std::int64_t>(kCount * 20)) << first;
  }
  // Anything but a number keeps the items as read.
  const auto mixed = parse_json(array("\"a\""), JsonNumbers::Packed);
  ASSERT_TRUE(mixed);
  EXPECT_EQ(mixed->packed_numbers(), nullptr);
  EXPECT_EQ(mixed->items()[1].number_text(), "1e2");
}

// Past max_items the arrays are still read and checked, but hold nothing
// and know only their length; everything before the bound stays as read.
TEST(JsonReader, ItemsPastTheBoundAreCountedNotHeld) {
  // The bound is shared by the arrays of the whole document, in reading order. With 4, the two
  // items of a are held, but the three of b would make five, so b keeps just its length. With 5
  // both fit. An empty array stays held even after the bound is passed, as the fourth row shows
  // for b.
  const struct {
    std::string_view text;
    std::size_t max_items;
    std::vector<std::optional<std::size_t>> unheld;  // per member of the object
  } cases[] = {
      {R"({"a": [1, 2], "b": [3, 4, 5]})", 5, {std::nullopt, std::nullopt}},
      {R"({"a": [1, 2], "b": [3, 4, 5]})", 4, {std::nullopt, 3}},
      {R"({"a": [1, 2], "b": [3, 4, 5]})", 1, {2, 3}},
      {R"({"a": ["x", [1, 2], {"k": 3}], "b": []})", 2, {4, std::nullopt}},  // values inside arrays count
      {R"({"a": [1], "b": [2]})", 0, {1, 1}},
  };
  for (const auto& c : cases) {
    const auto read = parse_json(c.text, JsonNumbers::Packed, c.max_items);
    ASSERT_TRUE(read) << c.text;
    for (std::size_t i = 0; i < c.unheld.size(); ++i) {
      const Json& value = read->members()[i].value;
      EXPECT_TRUE(value.is_array()) << c.text;
      EXPECT_EQ(value.unheld_length(), c.unheld[i]) << c.text << " member " << i;
    }
  }
  // The rest of the text is checked all the same.
  const auto bad = parse_json("[1, 2, 3, x]", JsonNumbers::Packed, 1);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text(), "Expecting value: line 1 column 11");
  const auto unheld = parse_json("[1, 2, 3]", JsonNumbers::Packed, 2);
  // With the items gone, two unheld arrays of one length are equal whatever they contained, so
  // equality says nothing about contents here. Callers should look at unheld_length before they
  // compare or ask for items, which panics.
  EXPECT_EQ(*unheld, *parse_json("[4, 5, 6]", JsonNumbers::Packed, 2));  // equal by length alone
  EXPECT_NE(*unheld, *parse_json("[4, 5]", JsonNumbers::Packed, 1));
  EXPECT_THROW((void)unheld->items(), Panic);
}

// A list of reals kept as doubles writes and compares as the same reals one by one.
TEST(JsonWriter, PackedRealsAreTheRealsOneByOne) {
  const std::vector<double> values = {1.5, -0.0, 2.0, 1e-05, 1e+16, std::nan(""), -INFINITY, 0.1};
  JsonArray one_by_one;
  for (const double x : values) one_by_one.push_back(Json::real(x));
  const Json packed = Json::reals(values);
  EXPECT_EQ(json_text(packed), "[1.5,-0.0,2.0,1e-05,1e+16,null,null,0.1]");
  EXPECT_EQ(json_text(packed, JsonStyle::Python), json_text(Json::array(one_by_one), JsonStyle::Python));
  // NaN is unequal to itself as a double, so comparing the packed doubles directly would fail on
  // this list. Equality has to see the NaN and the infinity as the nulls they are written as, and
  // keep -0.0 apart from 0.0.
  EXPECT_EQ(packed, Json::array(one_by_one));
}

TEST(JsonReader, DepthGuard) {
  const auto nested = [](std::size_t depth, std::string_view open, std::string_view close) {
    std::string s;
    for (std::size_t i = 0; i < depth; ++i) s += open;
    for (std::size_t i = 0; i < depth; ++i) s += close;
    return s;
  };
  EXPECT_TRUE(parse_json(nested(kJsonMaxDepth, "[", "]")).has_value());
  std::string objects = nested(kJsonMaxDepth, "{\"a\":", "}");
  // The nested objects have no innermost value yet; the 1 goes before the first closing brace to
  // make the text valid.
  objects.insert(objects.find('}'), "1");
  EXPECT_TRUE(parse_json(objects).has_value());

  // The error is placed at the first bracket past the limit. An object level takes the five
  // characters {"a": so the brace that is one too deep stands at column 5 * kJsonMaxDepth + 1. The
  // million-bracket rows must be refused at that same early point, with or without their closing
  // brackets.
  const struct {
    std::string text;
    std::size_t column;
  } too_deep[] = {
      {nested(kJsonMaxDepth + 1, "[", "]"), kJsonMaxDepth + 1},
      {nested(kJsonMaxDepth + 1, "{\"a\":", "}"), 5 * kJsonMaxDepth + 1},
      {std::string(1'000'000, '['), kJsonMaxDepth + 1},  // hostile: no recursion past the guard
      {std::string(1'000'000, '[') + std::string(1'000'000, ']'), kJsonMaxDepth + 1},
  };
  for (const auto& c : too_deep) {
    const auto r = parse_json(c.text);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message, "Nesting too deep");
    EXPECT_EQ(r.error().line, 1u);
    EXPECT_EQ(r.error().column, c.column);
  }
  // Depth counts nesting, not the number of containers.
  std::string wide = "[";
  // Each inner array closes before the next one opens, so the depth stays at two. A counter that
  // is not lowered on closing would refuse this text. The last [] is added without a comma, which
  // makes 5001 items.
  for (int i = 0; i < 5000; ++i) wide += "[],";
  wide += "[]]";
  const auto w = parse_json(wide);
  ASSERT_TRUE(w.has_value());
  EXPECT_EQ(w->items().size(), 5001u);
}

TEST(JsonReader, HostileInputNeverCrashes) {
  // Every prefix of a valid document either parses or fails cleanly, and so
  // does every single-byte corruption of it.
  const std::string doc =
      R"({"k": [1.5e-3, -0, "a\u00e9\ud83d\ude00\n", true, false, null, {"x": {}}], "é": "日"})";
  ASSERT_TRUE(parse_json(doc).has_value());
  // The outer object closes at the last byte, so no shorter prefix is a complete document and each
  // one must be refused.
  for (std::size_t n = 0; n < doc.size(); ++n) {
    EXPECT_FALSE(parse_json(std::string_view(doc).substr(0, n)).has_value()) << n;
  }
  for (std::size_t i = 0; i < doc.size(); ++i) {
    // The bytes are a NUL, a quote, a backslash, two opening brackets, a lone UTF-8 continuation
    // byte and 0xff, which occurs nowhere in UTF-8. Some results are still valid, such as the key
    // k turned into [, so success is allowed and just the position of an error is checked.
    for (int b : {0x00, 0x22, 0x5c, 0x5b, 0x7b, 0x80, 0xff}) {
      std::string bad = doc;
      bad[i] = static_cast<char>(b);
      const auto r = parse_json(bad);
      if (!r) {
        EXPECT_GE(r.error().line, 1u);
        EXPECT_GE(r.error().column, 1u);
      }
    }
  }
}

}  // namespace
}  // namespace nuvo
