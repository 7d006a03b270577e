// The main window's geometry carried through the preferences store.

#include "Common.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace vellorin {
namespace {

class Geometry : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mFolder.isValid());
        Common::Ini = std::make_unique<DorvatPrefs>(mFolder.path(), QStringLiteral("vellorin"));
        mWindow.setMinimumSize(64, 64);
        mWindow.setMaximumSize(32000, 32000);
        mWindow.setGeometry(30, 40, 500, 500);
    }
    void TearDown() override { Common::Ini.reset(); }

    QTemporaryDir mFolder;
    QWidget mWindow;
};

QRect Available() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

TEST_F(Geometry, NothingStoredOpensAtTwoThirdsOfTheScreenCentred) {
    Common::GetControls(mWindow);
    const QRect area = Available();
    EXPECT_EQ(mWindow.size(), (QSizeF(area.size()) * Common::FirstStartShare).toSize());
    EXPECT_LE(std::abs(mWindow.geometry().center().x() - area.center().x()), 1);
    EXPECT_LE(std::abs(mWindow.geometry().center().y() - area.center().y()), 1);
}

// A geometry remembered on a larger display (or at another scale factor) fits the
// available area: the size is cut to it and the corner moved inside, the maximised state
// stays.
TEST_F(Geometry, ARememberedGeometryLargerThanTheScreenFitsIt) {
    const QRect area = Available();
    struct Case {
        int left, top, width, height;
        bool maximized;
    };
    const Case cases[] = {
        {10, 10, area.width() * 3, area.height() * 8 / 3, false},
        {area.width() - 100, area.height() - 50, 400, 300, false},
        {area.width() / 2, 20, area.width(), 200, false},
        {10, 10, area.width() * 2, area.height() * 2, true},
    };
    for (const Case& c : cases) {
        Common::Ini->SetIntegerValue("MainWindow", "Left", c.left);
        Common::Ini->SetIntegerValue("MainWindow", "Top", c.top);
        Common::Ini->SetIntegerValue("MainWindow", "Width", c.width);
        Common::Ini->SetIntegerValue("MainWindow", "Height", c.height);
        Common::Ini->SetBooleanValue("MainWindow", "Maximized", c.maximized);
        QWidget window;
        window.setGeometry(30, 40, 500, 500);
        Common::GetControls(window);
        const QRect placed = window.isMaximized() ? window.normalGeometry() : window.geometry();
        EXPECT_TRUE(area.contains(placed))
            << c.left << "," << c.top << " " << c.width << "x" << c.height << " placed at "
            << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
        // A width that fits is kept; a wider one is cut to the screen, less room for the
        // frame's borders.
        if (c.width <= area.width() / 2) {
            EXPECT_EQ(placed.width(), c.width);
        } else {
            EXPECT_LT(placed.width(), area.width());
            EXPECT_GT(placed.width(), area.width() - 64);
        }
        EXPECT_EQ(window.isMaximized() || (window.windowState() & Qt::WindowMaximized),
                  c.maximized);
    }
}

TEST_F(Geometry, StoredValuesAreAppliedAndZeroLeavesAValue) {
    Common::Ini->SetIntegerValue("MainWindow", "Top", 120);
    Common::Ini->SetIntegerValue("MainWindow", "Left", 0);
    Common::Ini->SetIntegerValue("MainWindow", "Height", 420);
    Common::Ini->SetIntegerValue("MainWindow", "Width", 0);
    Common::GetControls(mWindow);
    EXPECT_EQ(mWindow.pos(), QPoint(30, 120));
    EXPECT_EQ(mWindow.size(), QSize(500, 420));
}

TEST_F(Geometry, SizeLimitsStillApply) {
    Common::Ini->SetIntegerValue("MainWindow", "Width", 10);
    Common::Ini->SetIntegerValue("MainWindow", "Height", 99999999999);
    Common::GetControls(mWindow);
    // The largest height allowed is then cut to the screen, frame included.
    const QMargins frame = Common::FrameMargins(mWindow);
    EXPECT_EQ(mWindow.size(), QSize(64, Available().height() - frame.top() - frame.bottom()));
}

TEST_F(Geometry, WithoutAStoreNothingHappens) {
    Common::Ini.reset();
    Common::GetControls(mWindow);
    EXPECT_EQ(mWindow.pos(), QPoint(30, 40));
    EXPECT_NO_THROW(Common::SetControls(mWindow));
}

TEST_F(Geometry, ClosingStoresTheFourKeysInOrder) {
    mWindow.setGeometry(15, 25, 640, 480);
    Common::SetControls(mWindow);
    QFile file(Common::Ini->FilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string text = file.readAll().toStdString();
    const auto top = text.find("\"Top\": 25");
    const auto left = text.find("\"Left\": 15");
    const auto width = text.find("\"Width\": 640");
    const auto height = text.find("\"Height\": 480");
    ASSERT_NE(top, std::string::npos) << text;
    ASSERT_NE(left, std::string::npos) << text;
    ASSERT_NE(width, std::string::npos) << text;
    ASSERT_NE(height, std::string::npos) << text;
    EXPECT_LT(top, left);
    EXPECT_LT(left, width);
    EXPECT_LT(width, height);
    EXPECT_NE(text.find("\"MainWindow\""), std::string::npos);

    // The next run restores them.
    Common::Ini = std::make_unique<DorvatPrefs>(mFolder.path(), QStringLiteral("vellorin"));
    QWidget next;
    next.setGeometry(1, 1, 100, 100);
    Common::GetControls(next);
    EXPECT_EQ(next.pos(), QPoint(15, 25));
    EXPECT_EQ(next.size(), QSize(640, 480));
}

TEST_F(Geometry, APositionOffEveryScreenMovesOntoThePrimaryOne) {
    for (const auto& [left, top] : {std::pair{-5000, 40}, {30, 90000}, {20000, 20000}}) {
        Common::Ini->SetIntegerValue("MainWindow", "Left", left);
        Common::Ini->SetIntegerValue("MainWindow", "Top", top);
        Common::GetControls(mWindow);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_TRUE(screen.contains(mWindow.frameGeometry().topLeft())) << left << "," << top;
    }
}

TEST_F(Geometry, TheMaximisedStateIsStoredWithTheSizeToGoBackTo) {
    Common::Ini->SetBooleanValue("MainWindow", "Maximized", true);
    Common::GetControls(mWindow);
    EXPECT_TRUE(mWindow.windowState() & Qt::WindowMaximized);
    mWindow.show();
    Common::SetControls(mWindow);
    EXPECT_TRUE(Common::Ini->BooleanValue("MainWindow", "Maximized", false));
    EXPECT_EQ(Common::Ini->IntegerValue("MainWindow", "Width", 0),
              mWindow.normalGeometry().width());
    mWindow.showNormal();
    Common::SetControls(mWindow);
    EXPECT_FALSE(Common::Ini->BooleanValue("MainWindow", "Maximized", true));
}

TEST_F(Geometry, AFailedSaveIsReportedToTheCaller) {
    // A folder where the preferences file belongs cannot be replaced by a file.
    ASSERT_TRUE(QDir().mkpath(Common::Ini->FilePath()));
    EXPECT_THROW(Common::SetControls(mWindow), std::runtime_error);
}

} // namespace
} // namespace vellorin
