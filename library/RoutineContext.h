#pragma once

// What the general routines need of the general component: the SQL dialect they write, the
// translation of their texts, the prompt their messages and questions go through, and the
// program's folders. The routines take a RoutineContext instead of the component itself, so they
// build and run without widgets; the program hands them its general component through
// GenelCmpContext (library/gui), and a program without widgets uses a CoreRoutineContext.

#include "GenelTypes.h"
#include "LanguageSearch.h"
#include "Prompt.h"

#include <QPointer>
#include <QString>

#include <memory>

namespace zb {

class RoutineContext {
public:
    virtual ~RoutineContext() = default;

    virtual TDatabaseType DatabaseType() const = 0;
    // The database keeps its texts in Unicode (text fields are read as wide texts).
    virtual bool DBIsUnicode() const = 0;
    // The text in the user's language ("^M" in a text stands for a line break).
    virtual QString _(const QString &Value) const = 0;
    // The prompt every message and question goes through.
    virtual Prompt &prompt() = 0;
    // An information message; the caller translates the text first.
    virtual void MesajBilgi(const QString &Mesaj, quint16 MesajTipiA = 0) = 0;
    // Program folders; each ends with "/".
    virtual QString ProgramDizini() const = 0;
    virtual QString TempDizini() const = 0;
};

// The routines' context where there is no general component: the dialect is set, texts are looked
// up in the language file search when one is given, messages go to the prompt set (without one
// they go to the error stream and are answered with their default button), and the folders are
// those below the program folder.
class CoreRoutineContext : public RoutineContext {
public:
    CoreRoutineContext();
    ~CoreRoutineContext() override;
    CoreRoutineContext(const CoreRoutineContext &) = delete;
    CoreRoutineContext &operator=(const CoreRoutineContext &) = delete;

    TDatabaseType DatabaseType() const override { return m_databaseType; }
    void setDatabaseType(TDatabaseType type) { m_databaseType = type; }
    bool DBIsUnicode() const override { return m_dbIsUnicode; }
    void setDBIsUnicode(bool unicode) { m_dbIsUnicode = unicode; }
    TBaseSearch *FileSearch() const { return m_fileSearch; }
    void setFileSearch(TBaseSearch *search) { m_fileSearch = search; }
    void setPrompt(std::unique_ptr<Prompt> prompt);

    QString _(const QString &Value) const override;
    Prompt &prompt() override;
    void MesajBilgi(const QString &Mesaj, quint16 MesajTipiA = 0) override;
    QString ProgramDizini() const override;
    QString TempDizini() const override;

private:
    TDatabaseType m_databaseType = dbtFirebird;
    bool m_dbIsUnicode = false;
    QPointer<TBaseSearch> m_fileSearch;
    std::unique_ptr<Prompt> m_prompt;
};

} // namespace zb
