#pragma once

#include <QString>

class QWidget;

namespace zb {

class TZbGenelCmp;

// Lends a panel of a form to a temporary modal dialog under a title header, shows it and always
// gives the panel back, hidden, to its parent with its size. Returns IdCancel when the dialog was
// closed by Esc or its close box (or could not be shown), otherwise the code a panel button passed
// to QDialog::done() (IdOk == QDialog::Accepted). The dialog's caption is that of the general
// component's owner (the main form).
int PanelFormGoster(TZbGenelCmp &genel, QWidget *panel, const QString &title);

} // namespace zb
