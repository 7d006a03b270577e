// The document's shape and order in the file, and files the store did not write.

#include "PrefsFolder.h"

#include <QFileInfo>

using PrefsDocument = PrefsFolder;

TEST_F(PrefsDocument, HeadersAndItemsKeepTheOrderOfTheirCreation) {
    {
        auto prefs = Store();
        // The window writes its geometry in this order on a fresh file.
        prefs.SetIntegerValue("MainWindow", "Top", 120);
        prefs.SetIntegerValue("MainWindow", "Left", 80);
        prefs.SetIntegerValue("MainWindow", "Width", 640);
        prefs.SetIntegerValue("MainWindow", "Height", 480);
        prefs.SetStringValue("Recent", "zeta", "z");
        prefs.SetStringValue("Recent", "alpha", "a");
        prefs.SaveData();
    }
    auto prefs = Store();
    // An existing item keeps its place; new ones go last, in old and new headers alike.
    prefs.SetIntegerValue("MainWindow", "Top", 121);
    prefs.SetBooleanValue("MainWindow", "Maximised", false);
    prefs.SetDoubleValue("Another", "Zoom", 1.25);
    prefs.SaveData();
    EXPECT_EQ(ReadFile(PrefsFile()), R"({
  "Vellorin": {
    "MainWindow": {
      "Top": 121,
      "Left": 80,
      "Width": 640,
      "Height": 480,
      "Maximised": false
    },
    "Recent": {
      "zeta": "z",
      "alpha": "a"
    },
    "Another": {
      "Zoom": 1.25
    }
  }
}
)");
}

TEST_F(PrefsDocument, FilesThatAreNotAJsonObjectGiveAnEmptyStoreAndAreReplacedOnSave) {
    const char* contents[] = {
        "",
        "not json at all",
        R"({"Vellorin": {"MainWindow": {"Top": 5})", // cut short
        "[1, 2, 3]",
        "42",
        "\"Vellorin\"",
        "null",
        "\xff\xfe{}",
        R"({"Vellorin": {"MainWindow": {"Top": "\xc3"}}})", // invalid UTF-8
    };
    for (const char* content : contents) {
        SCOPED_TRACE(content);
        WriteFile(PrefsFile(), content);
        auto prefs = Store();
        EXPECT_TRUE(prefs.LoadError().isEmpty());
        EXPECT_EQ(prefs.IntegerValue("MainWindow", "Top", 0), 0);
        prefs.SetIntegerValue("MainWindow", "Top", 9);
        prefs.SaveData();
        EXPECT_EQ(ReadFile(PrefsFile()),
                  "{\n  \"Vellorin\": {\n    \"MainWindow\": {\n      \"Top\": 9\n    }\n  }\n}\n");
    }
}

TEST_F(PrefsDocument, AnotherProgramsMembersAreKeptAndOursAreAdded) {
    WriteFile(PrefsFile(), R"({"Other": {"MainWindow": {"Top": 5}}, "Vellorin": 17})");
    auto prefs = Store();
    // Only the member named after the application is read.
    EXPECT_EQ(prefs.IntegerValue("MainWindow", "Top", 0), 0);
    prefs.RemoveHeader("MainWindow");
    prefs.RemoveItem("MainWindow", "Top");
    // Assigning makes the application object in place of what was there.
    prefs.SetIntegerValue("MainWindow", "Top", 6);
    EXPECT_EQ(prefs.IntegerValue("MainWindow", "Top", 0), 6);
    prefs.SaveData();
    EXPECT_EQ(ReadFile(PrefsFile()), R"({
  "Other": {
    "MainWindow": {
      "Top": 5
    }
  },
  "Vellorin": {
    "MainWindow": {
      "Top": 6
    }
  }
}
)");
}

TEST_F(PrefsDocument, AHeaderThatIsNotAnObjectReadsAsMissingAndIsReplacedOnAssign) {
    WriteFile(PrefsFile(), R"({"Vellorin": {"MainWindow": [1, 2], "Keep": {"k": 1}}})");
    auto prefs = Store();
    EXPECT_EQ(prefs.IntegerValue("MainWindow", "0", -1), -1);
    prefs.RemoveItem("MainWindow", "0");
    prefs.SetIntegerValue("MainWindow", "Top", 3);
    EXPECT_EQ(prefs.IntegerValue("MainWindow", "Top", 0), 3);
    EXPECT_EQ(prefs.IntegerValue("Keep", "k", 0), 1);
}

TEST_F(PrefsDocument, GetDataReplacesTheDocumentWithTheFile) {
    auto prefs = Store();
    prefs.SetIntegerValue("MainWindow", "Top", 1);
    prefs.SaveData();
    prefs.SetIntegerValue("MainWindow", "Left", 2); // never saved
    WriteFile(PrefsFile(), R"({"Vellorin": {"MainWindow": {"Width": 3}}})");

    prefs.GetData();
    EXPECT_EQ(prefs.IntegerValue("MainWindow", "Top", 0), 0);
    EXPECT_EQ(prefs.IntegerValue("MainWindow", "Left", 0), 0);
    EXPECT_EQ(prefs.IntegerValue("MainWindow", "Width", 0), 3);
}

TEST_F(PrefsDocument, AFileThatCannotBeReadLeavesTheStoreEmptyWithTheReason) {
    // A folder where the file belongs: present, but no file to read.
    QDir().mkpath(PrefsFile());
    auto prefs = Store();
    EXPECT_FALSE(prefs.LoadError().isEmpty());
    EXPECT_EQ(prefs.IntegerValue("MainWindow", "Top", 0), 0);
    prefs.SetIntegerValue("MainWindow", "Top", 4);
    EXPECT_THROW(prefs.GetData(), std::runtime_error);
    // A failed load keeps the document it had.
    EXPECT_EQ(prefs.IntegerValue("MainWindow", "Top", 0), 4);
}
