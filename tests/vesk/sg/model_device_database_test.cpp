#include "tests/support/test_support.h"
#include "vesk/sg/display_device_models.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vesk::sg {
namespace {

TEST(DeviceModelFile, TokensAndTextValues)
{
    struct row {
        const char* what;
        const char* text;
        device_model expected;
    };
    const std::vector<row> rows = {
        {"a typical file",
         "<model_name>\nBright 20K\n</model_name>\n<model_file_name>\nbright.obj\n</model_file_name>\n"
         "<device_type> camera_device </device_type>\n",
         {5, "Bright 20K", "bright.obj"}},
        {"on one line, spaces cut at both ends, tabs kept",
         "<model_name>   Two Words\t  </model_name>\n",
         {4, "Two Words\t", ""}},
        {"the value on the next non-empty line",
         "<model_file_name>\n\n\n  wash.3ds  </model_file_name>\n",
         {4, "", "wash.3ds"}},
        {"the tag last in the file", "<device_type> moving_light_device </device_type> <model_name>", {10, "", ""}},
        {"an unknown device word keeps a projector", "<device_type> laser_device </device_type>", {4, "", ""}},
        {"no tag at all", "just some words\n", {4, "", ""}},
        {"a tag met again wins", "<model_name> A </model_name>\n<model_name> B </model_name>\n", {4, "B", ""}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::istringstream stream(r.text);
        EXPECT_EQ(read_device_model(stream), r.expected);
    }
}

TEST(DeviceModelDatabase, LoadsTheFolderAndFindsByTypeAndName)
{
    vesk::test::temp_dir folder;
    vesk::test::write_file(folder.file("a.bmi"), "<model_name>\nCine Cam\n</model_name>\n<model_file_name>\n"
                                                 "cam.obj\n</model_file_name>\n<device_type> camera_device "
                                                 "</device_type>\n");
    vesk::test::write_file(folder.file("B.BMI"), "<model_name> Beam 7 </model_name>\n<model_file_name> beam.obj "
                                                 "</model_file_name>\n");
    vesk::test::write_file(folder.file("c.txt"), "<model_name> Not Read </model_name>\n");
    vesk::test::write_file(folder.file("empty.bmi"), "");
    const device_model_database database(folder.path().string());

    const device_model fallback{4, "Projector", "projector.obj"};
    EXPECT_EQ(database.find_device_model(-1, "Cine Cam"), (device_model{5, "Cine Cam", "cam.obj"}));
    EXPECT_EQ(database.find_device_model(4, "Cine Cam"), fallback);
    EXPECT_EQ(database.find_device_model(4, "Beam 7"), (device_model{4, "Beam 7", "beam.obj"}));
    EXPECT_EQ(database.find_device_model(-1, "Not Read"), fallback);
    ASSERT_EQ(database.get_models().at(4).size(), 2u); // Beam 7 and the empty file's record
    EXPECT_EQ(database.get_models().at(4)[1], (device_model{4, "", ""}));

    vesk::test::temp_dir empty_folder;
    const device_model_database empty(empty_folder.path().string());
    EXPECT_TRUE(empty.get_models().empty());
    EXPECT_EQ(empty.find_device_model(-1, "anything"), fallback);
}

} // namespace
} // namespace vesk::sg
