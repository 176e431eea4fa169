/*
 * Constructor passes only the parent to QComboBox; GetTanim returns a fixed text.
 */
#include "ZbLangComboBox.h"

namespace zb {

TZbLangComboBox::TZbLangComboBox(QWidget *parent) : QComboBox(parent) {}

QString TZbLangComboBox::GetTanim() const {
    return QStringLiteral("ZEMBRAKO TZbLangComboBox\r\nZembrako Yazılım\r\n12.01.2009");
}

} // namespace zb
