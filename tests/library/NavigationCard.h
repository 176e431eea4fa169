#pragma once

// The record-navigation tests' database, on either kind of library test database: KAYIT gains a
// DURUM column and the rows 4, 5 and 7 (DURUM 1 on 1, 3, 4 and 7), and a card query shows row 3.

#include "LibraryDatabase.h"

#include <memory>

namespace zbtest {

template <class Database> class NavigationCardT : public Database {
protected:
    void SetUp() override {
        Database::SetUp();
        if (this->IsSkipped())
            return;
        this->exec(QStringLiteral("ALTER TABLE KAYIT ADD DURUM INTEGER"));
        this->exec(QStringLiteral("INSERT INTO KAYIT (ID, ADI, DURUM) VALUES (7, 'Yedi', 1)"));
        this->exec(QStringLiteral("INSERT INTO KAYIT (ID, ADI, DURUM) VALUES (5, 'Bes', 0)"));
        this->exec(QStringLiteral("INSERT INTO KAYIT (ID, ADI, DURUM) VALUES (4, 'Dort', 1)"));
        this->exec(QStringLiteral("UPDATE KAYIT SET DURUM=1 WHERE ID IN (1, 3)"));
        card = this->db->createQuery(QStringLiteral("SELECT ID, ADI FROM KAYIT WHERE ID=:ID"));
        card->ParamByName(QStringLiteral("ID")).setAsInteger(3);
        card->Open();
    }

    int shown() const { return card->isEmpty() ? 0 : card->fieldByName("ID")->asInteger(); }

    std::unique_ptr<zb::TZbAdQuery> card;
};

} // namespace zbtest
