#include "WorksheetModel.h"

#include <gtest/gtest.h>

namespace vellorin::model {
namespace {

TEST(WorksheetModel, EmptyTextGivesEmptyModel) {
    const WorksheetModel model = ReadWorksheetModel("", "");
    EXPECT_TRUE(model.Cells.empty());
    ASSERT_NE(model.Workbook, nullptr);
}

} // namespace
} // namespace vellorin::model
