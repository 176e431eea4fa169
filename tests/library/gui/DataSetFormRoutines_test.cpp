#include "DataSetFormRoutines.h"
#include "NumberedTable.h"
#include "ScriptedGenelContext.h"

#include <QComboBox>

using namespace zb;
using zbtest::LibraryGuiDatabase;
using zbtest::numbers;

TEST(DataSetRoutines, PostCancelAndTheEditCheck) {
    zbtest::ScriptedGenelContext genel;
    QObject owner;
    TDataSet *t = numbers(&owner, 2);
    DsPost(genel.cmp, *t); // browse: nothing
    t->edit();
    t->fieldByName("ADI")->setAsString(QStringLiteral("x"));
    // With an unposted change in Edit state the check refuses and shows this message, so it is
    // queued before the call.
    genel.prompt->expect(QStringLiteral("Öncelikle kaydı tamamlayınız."));
    EXPECT_FALSE(DataSetDeleteEditKontrol(genel.cmp, *t, nullptr));
    DsPost(genel.cmp, *t);
    EXPECT_EQ(t->state(), TDataSet::State::Browse);
    EXPECT_EQ(t->fieldByName("ADI")->asString(), "x");
    t->append();
    EXPECT_TRUE(DataSetDeleteEditKontrol(genel.cmp, *t, nullptr)); // insert state passes, nothing shown
    DsCancel(genel.cmp, *t);
    // Cancelling the appended row leaves only the two original records.
    EXPECT_EQ(t->recordCount(), 2);
    EXPECT_TRUE(genel.prompt->allAnswered());
}

// The question is off while the detail rows go and on afterwards, whatever it was before, and also
// after a delete that failed; without SoruSorChange it is left alone.
TEST(DataSetRoutines, DetailDeleteSwitchesTheQuestionOnAfterwards) {
    zbtest::ScriptedGenelContext genel;
    QObject owner;
    // Both starting values are run, because the routine must end with SoruSor true either way.
    for (bool before : {true, false}) {
        genel.cmp.setSoruSor(before);
        TDataSet *t = numbers(&owner, 3);
        bool askedDuring = true;
        // Captures what SoruSor returned while a row was being deleted, to prove the question was
        // off during the delete.
        t->beforeDelete = [&](TDataSet &) { askedDuring = genel.cmp.SoruSor(); };
        DetayDsTemizle(genel.cmp, *t, true);
        EXPECT_TRUE(t->isEmpty());
        EXPECT_FALSE(askedDuring);
        EXPECT_TRUE(genel.cmp.SoruSor()) << before;

        genel.cmp.setSoruSor(before);
        TDataSet *failing = numbers(&owner, 2);
        // Throwing from beforeDelete makes the delete fail; the check after it shows the flag is
        // still switched on on that path.
        failing->beforeDelete = [](TDataSet &) { throw DataSetError(QStringLiteral("silinemez")); };
        EXPECT_THROW(DetayDsTemizle(genel.cmp, *failing, true), DataSetError);
        EXPECT_TRUE(genel.cmp.SoruSor()) << before;

        genel.cmp.setSoruSor(before);
        TDataSet *unchanged = numbers(&owner, 2);
        // With false the rows are still deleted, but the flag keeps whatever value it had before.
        DetayDsTemizle(genel.cmp, *unchanged, false);
        EXPECT_TRUE(unchanged->isEmpty());
        EXPECT_EQ(genel.cmp.SoruSor(), before);
    }
}

namespace {
class DataSetRoutinesDb : public LibraryGuiDatabase {};
} // namespace

TEST_F(DataSetRoutinesDb, FieldConversionsAndLists) {
    // Adds a 20-character string column and a timestamp column so the conversions have fields to
    // work on.
    exec(QStringLiteral("ALTER TABLE KAYIT ADD KOD VARCHAR(20), ADD ZAMAN TIMESTAMP"));
    exec(QStringLiteral("UPDATE KAYIT SET KOD='K' || ID, ZAMAN='2011-03-05 09:07:05'"));
    QObject form;
    auto *query = new TZbAdQuery(&form);
    query->setConnection(db.get());
    query->setSQL(QStringLiteral("SELECT ID, KOD, ZAMAN FROM KAYIT ORDER BY ID"));
    query->Open();
    // The label is set while the query is open, so the checks below can show it survives the
    // change of field type.
    query->fieldByName("KOD")->setDisplayLabel(QStringLiteral("Kod"));
    // Both conversions work on a closed query; the last check below shows the date conversion
    // throws on an open one.
    query->Close();

    FieldToUnicode(genel.context, &form, false); // not a Unicode database: nothing
    EXPECT_EQ(query->fieldByName("KOD")->dataType(), FieldType::String);
    // Finds the query through its parent form and turns its String fields into WideString, keeping
    // size, position, label and origin.
    FieldToUnicode(genel.context, &form, true);
    DataSetTimeStampToDate(*query, FieldType::Date);
    query->Open();
    const TField *kod = query->fieldByName("KOD");
    EXPECT_EQ(kod->dataType(), FieldType::WideString);
    EXPECT_EQ(kod->size(), 20);
    EXPECT_EQ(kod->index(), 1);
    EXPECT_EQ(kod->displayLabel(), "Kod");
    EXPECT_EQ(kod->origin(), "KAYIT.KOD");
    EXPECT_EQ(query->fieldByName("ZAMAN")->dataType(), FieldType::Date);
    // The timestamp is now a date, shown as day.month.year with the time of day dropped.
    EXPECT_EQ(query->fieldByName("ZAMAN")->asString(), "05.03.2011");
    EXPECT_EQ(kod->asString(), "K1");
    EXPECT_THROW(DataSetTimeStampToDate(*query, FieldType::DateTime), DataSetError); // open

    // The stale item shows that the routine replaces the list's contents instead of appending to
    // them.
    QStringList pick{QStringLiteral("eski")};
    PickListVeriAktar(*db, QStringLiteral("SELECT ADI FROM KAYIT WHERE ID>1 ORDER BY ID"), pick);
    EXPECT_EQ(pick, QStringList({QStringLiteral("Şube İzmir"), QStringLiteral("Çağrı Öğüt")}));
    // A query with no rows empties the list.
    PickListVeriAktar(*db, QStringLiteral("SELECT ADI FROM KAYIT WHERE ID>10"), pick);
    EXPECT_TRUE(pick.isEmpty());

    QComboBox a, b;
    a.addItem(QStringLiteral("eski"));
    // The first column fills each combo's item text and the second its item data; the old item in
    // a is cleared, leaving three.
    ComboVeriAktarB(*db, QStringLiteral("SELECT ADI, KOD FROM KAYIT ORDER BY ID"), {&a, &b});
    ASSERT_EQ(a.count(), 3);
    ASSERT_EQ(b.count(), 3);
    EXPECT_EQ(a.itemText(0), "Muhasebe");
    EXPECT_EQ(b.itemData(2).toString(), "K3");
}
