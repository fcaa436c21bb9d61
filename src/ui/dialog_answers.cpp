/*
 * Fills a dialog, runs it, then reads its record back, even after Cancel.
 */
#include "ui/dialog_answers.h"

namespace ui {

DialogAnswers askDialog(Application& app, Dialog& dialog, Accepting accepting,
                        const std::optional<DataRecord>& shown) {
    if (shown) {
        dialog.setData(*shown);
    }
    const Command ending = app.execView(&dialog);
    // An ending of cmYes fails OkOnly but passes AllButCancel.
    const bool accepted = accepting == Accepting::OkOnly ? ending == cmOK : ending != cmCancel;
    return {accepted, dialog.getData()};
}

}  // namespace ui
