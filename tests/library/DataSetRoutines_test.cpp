/*
 * Covers the data set helpers on a small numbered table owned by a local QObject:
 * DataSetFirstBasla and DataSetFirstBitir bracket a walk, FieldOldValueInt reads a field's value
 * from before editing, and AssignDsRecord copies one record into another.
 */
#include "DataSetRoutines.h"
#include "NumberedTable.h"
#include "ScriptedContext.h"

#include <gtest/gtest.h>

using namespace zb;
using zbtest::numbers;

TEST(DataSetRoutines, LoopBracketsOldValuesAndRecordCopies) {
    zbtest::ScriptedContext genel;
    QObject owner;
    TDataSet *t = numbers(&owner, 3);
    int scrolls = 0;
    const TDataSet::Hook handler = [&scrolls](TDataSet &) { ++scrolls; };
    t->afterScroll = handler;
    DataSetFirstBasla(*t, true);
    // Starting twice still needs only one DataSetFirstBitir; scrolling during the walk fires no
    // afterScroll, and finishing calls the handler once.
    DataSetFirstBasla(*t, true);
    while (!t->eof()) {
        t->next();
        if (t->recNo() == t->recordCount())
            break;
    }
    EXPECT_EQ(scrolls, 0);
    EXPECT_TRUE(t->controlsDisabled());
    DataSetFirstBitir(*t, handler, true);
    EXPECT_FALSE(t->controlsDisabled()); // enabled fully with one call
    EXPECT_EQ(scrolls, 1);

    t->first();
    t->edit();
    t->fieldByName("KOD")->setAsInteger(50);
    // The old value of KOD is the stored 1, not the edited 50, so the fallback 7 is not used.
    EXPECT_EQ(FieldOldValueInt(*t->fieldByName("KOD"), 7), 1);
    t->fieldByName("ADI")->setAsString(QStringLiteral("12"));
    t->post();
    t->edit();
    t->fieldByName("ADI")->setAsString(QStringLiteral("13"));
    EXPECT_EQ(FieldOldValueInt(*t->fieldByName("ADI"), 7), 12);
    t->cancel();
    t->append();
    t->fieldByName("KOD")->setAsInteger(9);
    EXPECT_EQ(FieldOldValueInt(*t->fieldByName("KOD"), 7), 0);  // old value NULL: 0
    EXPECT_EQ(FieldOldValueInt(*t->fieldByName("KOD"), -1), 9); // old value NULL: the current one
    t->cancel();

    TDataSet *dest = numbers(&owner, 1);
    dest->first();
    AssignDsRecord(*t, *dest, {}); // browse: nothing copied
    EXPECT_EQ(dest->fieldByName("KOD")->asInteger(), 1);
    // Record 2 is selected in edit mode with TARIH cleared, so the copy below runs and shows an
    // empty date leaving the destination's date in place.
    t->setRecNo(2);
    dest->edit();
    t->edit();
    t->fieldByName("TARIH")->clear();
    AssignDsRecord(*t, *dest, {QStringLiteral("ADI")});
    EXPECT_EQ(dest->fieldByName("KOD")->asInteger(), 2);
    EXPECT_DOUBLE_EQ(dest->fieldByName("TARIH")->asDateTime(), 40001.0); // an empty date never overwrites
    t->cancel();
}
