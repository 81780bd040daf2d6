/*
 * Turns a list of texts into a JSON array of strings, keeping their order.
 */
#include "ask/answer_records.h"

namespace nuvo {

Json json_text_array(const std::vector<std::string>& texts) {
  Json array = Json::array();
  for (const std::string& text : texts) array.push_back(Json::string(text));
  return array;
}

}  // namespace nuvo
