#pragma once

// The general component as the general routines' context: every routine that takes a
// RoutineContext works with the program's TZbGenelCmp through this, with the component's dialect,
// translation, prompt and folders.

#include "RoutineContext.h"
#include "ZbGenel.h"

namespace zb {

class GenelCmpContext final : public RoutineContext {
public:
    explicit GenelCmpContext(TZbGenelCmp &genel) : m_genel(genel) {}

    TZbGenelCmp &genel() const { return m_genel; }

    TDatabaseType DatabaseType() const override { return m_genel.DatabaseType(); }
    bool DBIsUnicode() const override { return m_genel.DBIsUnicode(); }
    QString _(const QString &Value) const override { return m_genel._(Value); }
    Prompt &prompt() override { return m_genel.prompt(); }
    void MesajBilgi(const QString &Mesaj, quint16 MesajTipiA = 0) override {
        m_genel.MesajBilgi(Mesaj, MesajTipiA);
    }
    QString ProgramDizini() const override { return m_genel.ProgramDizini(); }
    QString TempDizini() const override { return m_genel.TempDizini(); }

private:
    TZbGenelCmp &m_genel;
};

} // namespace zb
