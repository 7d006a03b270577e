#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // The local test server must be reached directly, whatever the environment says.
    for (const char* proxy : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(proxy);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
