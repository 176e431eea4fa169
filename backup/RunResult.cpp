/*
 * Translates a run's reason, log-line status and popup text from their untranslated parts, and
 * turns a run's made and whole flags into its outcome.
 */
#include "RunResult.h"

#include "SystemErrorText.h"

namespace zb::backup {

QString RunReason::translatedText(const Translator &tr) const {
    QString out = text.isEmpty() ? QString() : translated(tr, text);
    if (!detail.isEmpty()) {
        // The space test looks at the untranslated fixed text's ending, not the translated one.
        if (!out.isEmpty() && !text.endsWith(u' '))
            out += u' ';
        out += translateSystemStatements(detail, tr);
    }
    if (!note.isEmpty()) {
        if (!out.isEmpty())
            out += detail.isEmpty() ? u' ' : u'\n';
        out += translated(tr, note);
    }
    return out;
}

QString RunLogEntry::statusText(const Translator &tr) const {
    if (success)
        return translated(tr, status::kBasarili);
    return translated(tr, status::kBasarisiz) + why().translatedText(tr);
}

QString RunResult::popupText(const Translator &tr) const {
    if (status.isEmpty())
        return {};
    const QString why = reason.translatedText(tr).trimmed();
    const QString head = translated(tr, status);
    return why.isEmpty() ? head : head + u'\n' + why;
}

RunOutcome runOutcome(bool made, bool whole) {
    // Whole is checked first: (true, true) gives Whole, (true, false) Partial, (false, false)
    // Nothing.
    return whole ? RunOutcome::Whole : made ? RunOutcome::Partial : RunOutcome::Nothing;
}

} // namespace zb::backup
