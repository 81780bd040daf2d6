#pragma once
// The JSON pieces of the ask answer that come from records: lists of texts.
// (The solving front's result record is written by answer_json of
// engine/answer.h, the same writer the compute bridge uses; a JSON string of
// a text is Json::string.)
#include <string>
#include <vector>

#include "json.h"

namespace nuvo {

// A JSON array of string values, in list order.
Json json_text_array(const std::vector<std::string>& texts);

}  // namespace nuvo
