/*
 * Implements the context used without a general component. Texts are translated through an
 * optional file search. Prompts go to the Prompt that was set, or else to a fallback that writes
 * to the warning stream. The temporary folder is created under the program folder on every
 * request.
 */
#include "RoutineContext.h"

#include "ProgramFolders.h"

#include <QCoreApplication>
#include <QtDebug>

namespace zb {

namespace {

const QString kLineBreakCode = QStringLiteral("^M");

// Without a person to ask: the message goes to the error stream and the default button answers.
class ErrorStreamPrompt : public Prompt {
public:
    int ask(const PromptRequest &request) override {
        qWarning().noquote() << request.caption << ':' << request.text;
        // Returns the default button, so a caller waiting for a choice goes on as if that button
        // had been chosen.
        return request.defaultButton;
    }
    std::optional<QString> askText(const TextPromptRequest &request) override {
        qWarning().noquote() << request.caption << ':' << request.label;
        // No text can be entered here, so the question always gets no text back.
        return std::nullopt;
    }
};

} // namespace

CoreRoutineContext::CoreRoutineContext() = default;
CoreRoutineContext::~CoreRoutineContext() = default;

void CoreRoutineContext::setPrompt(std::unique_ptr<Prompt> prompt) {
    m_prompt = std::move(prompt);
}

QString CoreRoutineContext::_(const QString &Value) const {
    // The language file holds each text on one line, its line breaks written as "^M".
    QString found;
    if (m_fileSearch) {
        // The key is written as the language file holds it: "\r\n" is replaced first so it yields
        // one "^M", not two, then lone breaks; every "&" is dropped.
        QString key = Value;
        key.replace(QStringLiteral("\r\n"), kLineBreakCode);
        key.replace(u'\r', kLineBreakCode);
        key.replace(u'\n', kLineBreakCode);
        key.remove(u'&');
        found = m_fileSearch->Find(key, true);
    }
    // An empty lookup result counts as not found and the original text is used; either way "^M"
    // becomes "\r\n".
    QString out = found.isEmpty() ? Value : found;
    out.replace(kLineBreakCode, QStringLiteral("\r\n"));
    return out;
}

Prompt &CoreRoutineContext::prompt() {
    // The fallback is made on first need and kept until setPrompt replaces it.
    if (!m_prompt)
        m_prompt = std::make_unique<ErrorStreamPrompt>();
    return *m_prompt;
}

void CoreRoutineContext::MesajBilgi(const QString &Mesaj, quint16) {
    PromptRequest r;
    r.text = Mesaj;
    r.icon = PromptIcon::Information;
    r.caption = QCoreApplication::applicationName() + QStringLiteral(" - Bilgi");
    prompt().ask(r);
}

QString CoreRoutineContext::ProgramDizini() const {
    return programFolder();
}

QString CoreRoutineContext::TempDizini() const {
    const QString p = ProgramDizini() + QStringLiteral("TEMP/");
    // The folder is ensured on each call, so it exists even if it was removed after an earlier
    // call.
    ensureFolder(p);
    return p;
}

} // namespace zb
