#pragma once

// A small table of numbered rows for the data-set routine tests: KOD 1..count, TARIH as day
// numbers from 40001, ADI empty.

#include "DataSet.h"

#include <QObject>

namespace zbtest {

inline zb::TDataSet *numbers(QObject *owner, int count) {
    auto *t = new zb::TDataSet(owner);
    t->addField(QStringLiteral("KOD"), zb::FieldType::Integer);
    t->addField(QStringLiteral("TARIH"), zb::FieldType::TimeStamp);
    t->addField(QStringLiteral("ADI"), zb::FieldType::String, 20);
    t->open();
    for (int i = 1; i <= count; ++i) {
        t->append();
        t->fieldByName("KOD")->setAsInteger(i);
        t->fieldByName("TARIH")->setAsDateTime(40000 + i);
        t->post();
    }
    return t;
}

} // namespace zbtest
