/*
 * Checks that the combo keeps its field names as a separate list parallel to its items:
 * CurrentFieldName returns the name at the current index, the About property ignores writes, and
 * removing an item needs the matching name removed too.
 */
#include "ZbLangComboBox.h"

#include <gtest/gtest.h>

using namespace zb;

TEST(TZbLangComboBox, FieldListIsACopyKeptBesideTheItems) {
    TZbLangComboBox combo;
    EXPECT_TRUE(combo.FieldList().isEmpty());
    EXPECT_EQ(combo.About(), QStringLiteral("s1.01"));
    combo.setProperty("About", QStringLiteral("s9"));
    EXPECT_EQ(combo.property("About").toString(), QStringLiteral("s1.01"));
    EXPECT_FALSE(combo.GetTanim().isEmpty());

    const QStringList captions{QStringLiteral("Yedek Adı"), QStringLiteral("Kaynak Dizin"),
                               QStringLiteral("Saat")};
    QStringList names{QStringLiteral("YEDEK_ADI"), QStringLiteral("KAYNAK_DIZIN"),
                      QStringLiteral("GHA_YEDEK_SAATI")};
    combo.addItems(captions);
    combo.setProperty("FieldList", names);
    names[0] = QStringLiteral("DEGISTI"); // the combo took a copy
    for (int i = 0; i < combo.count(); ++i) {
        combo.setCurrentIndex(i);
        EXPECT_EQ(combo.CurrentFieldName(), combo.property("FieldList").toStringList().at(i));
    }
    EXPECT_EQ(combo.FieldList().at(0), QStringLiteral("YEDEK_ADI"));

    // Re-ordering both together keeps them in step.
    combo.removeItem(0);
    // FieldList() gives writable access here: after both removals, index 1 holds "Saat" and
    // GHA_YEDEK_SAATI, originally index 2.
    combo.FieldList().removeAt(0);
    combo.setCurrentIndex(1);
    EXPECT_EQ(combo.currentText(), QStringLiteral("Saat"));
    EXPECT_EQ(combo.CurrentFieldName(), QStringLiteral("GHA_YEDEK_SAATI"));
    // With no item selected, the field name is empty.
    combo.setCurrentIndex(-1);
    EXPECT_EQ(combo.CurrentFieldName(), QString());
}
