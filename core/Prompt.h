#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace zb {

// Button codes as the message routines return them.
enum PromptButton { IdOk = 1, IdCancel = 2, IdYes = 6, IdNo = 7 };

// Style bits of the yes/no question (MesajYESNO): the default button and the icon.
enum PromptStyle {
    MbDefButton1 = 0x000,
    MbDefButton2 = 0x100,
    MbDefButton3 = 0x200,
    MbIconError = 0x10,
    MbIconQuestion = 0x20,
    MbIconWarning = 0x30,
    MbIconInformation = 0x40,
};

enum class PromptIcon { None, Information, Question, Warning, Error };

struct PromptRequest {
    QString caption;
    QString text;
    PromptIcon icon = PromptIcon::Information;
    QList<int> buttons{IdOk}; // in the order they are shown
    int defaultButton = IdOk;
    QObject *anchor = nullptr; // the control a balloon points at, when shown as a balloon
    bool balloon = false;      // an information balloon that needs no answer
    int balloonMs = 0;
    // Shown without waiting for an answer (a box that stays until the user closes it while the
    // program goes on): for reports that must never stop the program, such as start-up errors.
    bool modeless = false;
};

// Every modal question and information box of the program goes through one of these, so that
// tests can answer them from a script instead of a person.
class Prompt {
public:
    virtual ~Prompt() = default;
    // Shows the request and returns the pressed button (a balloon returns IdOk at once).
    virtual int ask(const PromptRequest &request) = 0;
};

} // namespace zb
