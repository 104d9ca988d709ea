/*
 * Adds the data fields particular to a reply's command to a JSON object the caller has begun.
 */
#include "cli/record/ReplyData.h"

#include "cli/ControllerRow.h"
#include "modes/ReplyFields.h"
#include "pc/Cp866.h"

namespace zorvad::cli {

// The reply must already be accepted as valid: nothing is checked here before its fields are read.
void addReplyData(JsonLine& json, char command, const Frame& reply) {
    if (command == '8') {
        json.field("params", pc::cp866ToUtf8(replyParams(reply)));
    } else if (command == 'U') {
        json.field("model", modelName(reply)).field("modelCode", pc::cp866ToUtf8(replyModelCode(reply)));
        json.field("version", stripped(replyVersionText(reply)));
        json.field("dip", replyDipGroups(reply));
    }
}

}  // namespace zorvad::cli
