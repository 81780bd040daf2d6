// The question index: word fields, weights, vocabulary, name words,
// signatures, the model fingerprint and the cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ask/index.h"

namespace {

using nuvo::AskIndex;
using nuvo::InputSpec;
using nuvo::Model;
using nuvo::Procedure;

// An input is required unless the caller says otherwise, so the calls that pass false are the ones
// that separate the two signatures built below.
InputSpec input(std::string symbol, std::string type, std::string kind, bool required = true) {
  InputSpec spec;
  spec.symbol = std::move(symbol);
  spec.type = std::move(type);
  spec.kind = std::move(kind);
  spec.required = required;
  return spec;
}

// The two procedures are built to meet each other in the index. Both have an optional integer
// count h and one required coefficient, declared in opposite order, and Phi leaves its type empty.
// The name "AR forecast forecast" repeats a word, while "of the" holds nothing but stop words.
Model fixture() {
  Model model;
  Procedure a;
  a.key = "ar1_forecast";
  a.name = "AR forecast forecast";
  a.topic = "arima_models";
  a.questions = {"Forecast the AR process."};
  a.method = "mean reversion";
  a.inputs = {input("Phi", "", "coefficient"), input("h", "integer", "count", false)};
  Procedure b;
  b.key = "of_the";
  b.name = "of the";
  b.inputs = {input("h", "integer", "count", false), input("x", "number", "coefficient")};
  b.outputs = {{"y", "", "the smoothed level", {}}};
  model.procedures = {a, b};
  return model;
}

// Checks the per-capability entries: the underscore of "arima_models" becomes a space, a procedure
// without a topic falls under "other", and texts holds the questions first and the method after
// them.
TEST(BuildAskIndex, EntriesAndFields) {
  const AskIndex index = nuvo::build_ask_index(fixture());
  ASSERT_EQ(index.capability_entries.size(), 2u);
  const nuvo::CapabilityEntry& a = index.capability_entries[0];
  EXPECT_EQ(a.topic, "arima models");
  EXPECT_EQ(index.capability_entries[1].topic, "other");
  EXPECT_EQ(a.kind, "procedure");
  EXPECT_EQ(a.texts, (std::vector<std::string>{"Forecast the AR process.", "mean reversion"}));
  // A failed count stops the test here, before fields[6] is read. Field positions carry meaning
  // because weights are looked up by position, so reordering fields breaks these checks.
  ASSERT_EQ(a.fields.size(), 7u);
  EXPECT_TRUE(a.fields[1].words.contains("ar1"));
  EXPECT_TRUE(index.capability_entries[1].fields[3].words.empty());
  EXPECT_FLOAT_EQ(a.fields[6].weight, 0.7f);
}

// The expected weights fit ln(1 + n / df), with n capabilities and df of them using the word. For
// "forecast" n is 2 and df is 1, which gives ln 3; the repeats inside one procedure do not raise
// df.
TEST(BuildAskIndex, WeightsAndVocabulary) {
  const AskIndex index = nuvo::build_ask_index(fixture());
  // "forecast" sits in the name and the question of one procedure: df 1.
  EXPECT_EQ(index.word_weights.at("forecast"), static_cast<float>(std::log(3.0)));
  EXPECT_TRUE(std::ranges::is_sorted(index.vocabulary));
  EXPECT_EQ(index.vocabulary.size(), index.word_weights.size());
  // 77 capabilities: one user weighs ln 78, all weigh ln 2, two weigh ln 39.5.
  Model many;
  for (int i = 0; i < 77; ++i) {
    Procedure p;
    p.key = "p" + std::to_string(i);
    // "unique" lands in one name, "pair" in two and "common" in all 77, which gives 1 + 77/1 = 78,
    // 1 + 77/2 = 39.5 and 1 + 77/77 = 2 inside the logarithm.
    p.name = i == 0 ? "common unique" : (i == 1 ? "common pair" : (i == 2 ? "common pair" : "common"));
    many.procedures.push_back(p);
  }
  const AskIndex big = nuvo::build_ask_index(many);
  EXPECT_EQ(big.word_weights.at("unique"), 4.356709f);
  EXPECT_EQ(big.word_weights.at("pair"), 3.6763008f);
  EXPECT_EQ(big.word_weights.at("common"), 0.6931472f);
}

TEST(BuildAskIndex, NameWordsSymbolsAndSignatures) {
  const AskIndex index = nuvo::build_ask_index(fixture());
  // The repeated "forecast" counts once, so the name weight is the sum over distinct words. A name
  // of stop words ends with no words and weight zero.
  EXPECT_EQ(index.name_words[0].words, (std::vector<std::string>{"ar", "forecast"}));
  EXPECT_FLOAT_EQ(index.name_words[0].weight, index.word_weights.at("ar") + index.word_weights.at("forecast"));
  EXPECT_TRUE(index.name_words[1].words.empty());
  EXPECT_EQ(index.name_words[1].weight, 0.0f);
  EXPECT_EQ(index.input_symbols, (nuvo::TextSet{"phi", "h", "x"}));
  // Required inputs agree ((number, coefficient)); all inputs agree too, in another order.
  const nuvo::InputSignature required = {{"number", "coefficient"}};
  // Phi has an empty type and still matches the number type of x, so an empty type is indexed as
  // "number". The optional h is left out of this signature.
  EXPECT_EQ(index.signature_index.at(required), (std::vector<std::string>{"ar1_forecast", "of_the"}));
  // The pair {"*", "all"} marks a signature over all inputs, which keeps it apart from one over
  // required inputs with the same pairs. Integer comes before number here although the first
  // procedure declares Phi before h, so declaration order does not matter.
  const nuvo::InputSignature all = {{"integer", "count"}, {"number", "coefficient"}, {"*", "all"}};
  EXPECT_EQ(index.signature_index.at(all), (std::vector<std::string>{"ar1_forecast", "of_the"}));
  EXPECT_EQ(index.signature_index.size(), 2u);
}

TEST(BuildAskIndex, EmptyModel) {
  const AskIndex index = nuvo::build_ask_index(Model{});
  EXPECT_TRUE(index.capability_entries.empty());
  EXPECT_TRUE(index.word_weights.empty());
  EXPECT_TRUE(index.vocabulary.empty());
  EXPECT_TRUE(index.name_words.empty());
  EXPECT_TRUE(index.input_symbols.empty());
  EXPECT_TRUE(index.signature_index.empty());
}

TEST(ModelFingerprint, SipHashOfTheModelOutline) {
  Model model;
  model.model = "m";
  model.version = "1";
  model.forms = {nuvo::Json::null(), nuvo::Json::null()};
  Procedure p;
  p.key = "ar1_forecast";
  p.name = "AR(1) forecast";
  p.templates = {"a", "b", "c"};
  p.inputs.resize(4);
  model.procedures = {p};
  // tools/golden_fingerprint.py
  EXPECT_EQ(nuvo::model_fingerprint(model), 2221676142520249878ULL);
  // Dropping one of the three templates must change the fingerprint, or a model with edited
  // templates could be served an index built for its earlier state.
  model.procedures[0].templates.pop_back();
  EXPECT_NE(nuvo::model_fingerprint(model), 2221676142520249878ULL);
}

TEST(AskIndexCache, SharesAndEvicts) {
  static const Model first = fixture();
  // Holding this pointer keeps the first index alive after the cache lets go of it. Its address
  // therefore cannot be reused, and the last comparison really tells a rebuilt index from the old
  // one.
  const auto a = nuvo::ask_index(first);
  EXPECT_EQ(nuvo::ask_index(first).get(), a.get());
  // 64 other models push the first one out.
  std::vector<Model> others(64, fixture());
  for (std::size_t i = 0; i < others.size(); ++i) {
    // Versions "0" to "63" make the copies differ from each other and from the first model; equal
    // copies could share one entry and evict nothing.
    others[i].version = std::to_string(i);
    nuvo::ask_index(others[i]);
  }
  EXPECT_NE(nuvo::ask_index(first).get(), a.get());
}

}  // namespace
