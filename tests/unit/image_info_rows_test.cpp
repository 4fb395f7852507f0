/*
 * Checks the rows that BuildImageInfoRows makes from a path, a FreeImage bitmap and an optional
 * stop test. Rows come in groups: 0 for the file, 1 for the image, then one group for each
 * metadata model, numbered from 2. Most tests save a small picture, load it through FillFor and
 * pick out one group with RowsOf; others pass a bitmap straight from memory, or none. The
 * remaining tests cover a fill that is cut short by the stop test or by an exception, and the
 * edges of the name tables.
 */
#include "PictureFiles.h"
#include "TestSandbox.h"
#include "base/EError.h"
#include "base/Text.h"
#include "info/ImageInfoRows.h"
#include "preview/TFreeWinBitmap.h"
#include "tests/support/MetadataPictures.h"

#include <algorithm>
#include <clocale>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace glance {

// Lets gtest show a row as text when a comparison fails. It has to stand in the namespace of
// TInfoRow, outside the unnamed one below, because gtest finds it by the type of its argument.
void PrintTo(const TInfoRow& row, std::ostream* out) {
    *out << row.Group;
    for (const std::u16string& text : row.Texts)
        *out << " | " << Utf16ToUtf8(text);
}

namespace {

namespace fs = std::filesystem;
using TRows = std::vector<TInfoRow>;

// The fill for the picture at path, loaded as Glance loads it.
TImageInfoFill FillFor(const fs::path& path, const TStopTest& stop = nullptr) {
    // The picture is destroyed on return while callers go on reading the fill, so the rows must
    // not depend on the bitmap.
    TFreeWinBitmap picture;
    EXPECT_TRUE(picture.LoadU(path.u16string())) << path;
    return BuildImageInfoRows(path.u16string(), picture.Dib(), stop);
}

// Keeps the order of the fill, so comparing the result also checks the order of rows within a
// group.
TRows RowsOf(const TImageInfoFill& fill, int group) {
    TRows rows;
    std::copy_if(fill.Rows.begin(), fill.Rows.end(), std::back_inserter(rows),
                 [group](const TInfoRow& row) { return row.Group == group; });
    return rows;
}

std::vector<int> ModelsWithTags(const TImageInfoFill& fill) {
    std::vector<int> models;
    for (int model = 0; model < kMetadataModelCount; ++model)
        if (fill.ModelHasTags[static_cast<std::size_t>(model)])
            models.push_back(model);
    return models;
}

std::u16string Utf16Decimal(std::size_t number) {
    return Utf8ToUtf16(std::to_string(number));
}

// The two rows expected for a file, with lengths in UTF-16 units; the folder keeps its closing
// slash. For "/pics/a.png" they are (5) a.png and (6) /pics/. The path needs a folder other than
// the root, whose parent_path already ends in the slash added here.
TRows FileRows(const fs::path& path) {
    const std::u16string name = path.filename().u16string();
    const std::u16string folder = path.parent_path().u16string() + u"/";
    return {{0, {u"File name", u"(" + Utf16Decimal(name.size()) + u")", name}},
            {0, {u"File path", u"(" + Utf16Decimal(folder.size()) + u")", folder}}};
}

TEST(ImageInfoRowsTest, PictureWithoutMetadataShowsFileAndImageRowsOnly) {
    const fs::path path = test::MakeTestFolder("plain") / "plain.bmp";
    test::Save(test::Allocate(FIT_BITMAP, 6, 4, 24), FIF_BMP, path);

    const TImageInfoFill fill = FillFor(path);

    TRows expected = FileRows(path);
    expected.insert(expected.end(), {{1, {u"Width", u"px", u"6"}},
                                     {1, {u"Height", u"px", u"4"}},
                                     {1, {u"Image type", u"1", u"BITMAP"}},
                                     {1, {u"Color type", u"2", u"RGB color model"}}});
    EXPECT_EQ(fill.Rows, expected);
    // Models without tags count as reached too, so a fill that runs to its end gives the full
    // number.
    EXPECT_EQ(fill.ModelsReached, kMetadataModelCount);
    EXPECT_EQ(ModelsWithTags(fill), std::vector<int>{});
    EXPECT_FALSE(fill.Failure);
    EXPECT_FALSE(fill.Stopped);
}

TEST(ImageInfoRowsTest, PalettePictureShowsPaletteSizeAndColorsUsed) {
    const fs::path path = test::MakeTestFolder("palette") / "palette.bmp";
    const TDib dib = test::Allocate(FIT_BITMAP, 4, 4, 8);
    RGBQUAD* palette = FreeImage_GetPalette(dib.get());
    // Gives each of the 256 entries a different colour. At four bytes an entry the palette size is
    // 1024. The picture has just 16 pixels, so the 256 colors used are the palette's entries and
    // not colours counted in the pixels.
    for (int index = 0; index < 256; ++index)
        palette[index] = {static_cast<BYTE>(index), 0, static_cast<BYTE>(255 - index), 0};
    test::Save(dib, FIF_BMP, path);

    EXPECT_EQ(RowsOf(FillFor(path), kImageInfoImageGroup),
              (TRows{{1, {u"Width", u"px", u"4"}},
                     {1, {u"Height", u"px", u"4"}},
                     {1, {u"Image type", u"1", u"BITMAP"}},
                     {1, {u"Color type", u"3", u"color map indexed"}},
                     {1, {u"Palette size", u"", u"1024"}},
                     {1, {u"Colors used", u"", u"256"}}}));
}

TEST(ImageInfoRowsTest, CommentGoesToTheMetadataGroup) {
    const fs::path path = test::MakeTestFolder("comment") / "comment.jpg";
    const TDib dib = test::Allocate(FIT_BITMAP, 8, 8, 24);
    test::SetText(dib.get(), FIMD_COMMENTS, "Comment", "Hello");
    test::Save(dib, FIF_JPEG, path);

    const TImageInfoFill fill = FillFor(path);

    // The count of an ASCII tag includes the closing zero: "Hello" has five characters and shows
    // as 6x. Model 0 lands in group 2, after the file and image groups.
    EXPECT_EQ(RowsOf(fill, MetadataGroup(0)), (TRows{{2, {u"Comment", u"6x ASCII", u"Hello"}}}));
    EXPECT_EQ(ModelsWithTags(fill), std::vector<int>{0});
    EXPECT_EQ(ImageInfoGroupHeader(MetadataGroup(0)), u"Metadata");
}

TEST(ImageInfoRowsTest, PhotoListsEveryModelWithTagsInItsGroup) {
    const fs::path path = test::SavePhoto(test::MakeTestFolder("photo") / "photo.jpg");

    const TImageInfoFill fill = FillFor(path);

    EXPECT_EQ(ModelsWithTags(fill), (std::vector<int>{FIMD_EXIF_MAIN, FIMD_EXIF_EXIF, FIMD_EXIF_GPS,
                                                      FIMD_IPTC, FIMD_XMP, FIMD_EXIF_RAW}));
    EXPECT_EQ(RowsOf(fill, MetadataGroup(FIMD_EXIF_MAIN)),
              (TRows{{3, {u"Make", u"14x ASCII", u"Glance Camera"}},
                     {3, {u"Orientation", u"1x SHORT", u"top, left side"}}}));
    EXPECT_EQ(RowsOf(fill, MetadataGroup(FIMD_EXIF_EXIF)),
              (TRows{{4, {u"ExposureTime", u"1x RATIONAL", u"1/100 sec"}}}));
    EXPECT_EQ(
        RowsOf(fill, MetadataGroup(FIMD_EXIF_GPS)),
        (TRows{{5, {u"GPSLatitudeRef", u"2x ASCII", u"N"}}, {5, {u"GPSVersionID", u"4x BYTE", u"2 3 0 0"}}}));
    // The caption is searched for among the IPTC rows instead of comparing the whole group, so
    // further rows in it do no harm.
    const TRows iptc = RowsOf(fill, MetadataGroup(FIMD_IPTC));
    EXPECT_NE(
        std::find(iptc.begin(), iptc.end(), TInfoRow{8, {u"Caption-Abstract", u"10x ASCII", u"A caption"}}),
        iptc.end());
    const std::string xmp = test::kPhotoXmp;
    EXPECT_EQ(RowsOf(fill, MetadataGroup(FIMD_XMP)),
              (TRows{{9, {u"XMLPacket", Utf16Decimal(xmp.size() + 1) + u"x ASCII", Utf8ToUtf16(xmp)}}}));
    ASSERT_EQ(RowsOf(fill, MetadataGroup(FIMD_EXIF_RAW)).size(), 1u);
}

// The walk reads the tags in place: a second fill for the same picture gives the same rows.
TEST(ImageInfoRowsTest, FillingTwiceGivesTheSameRows) {
    const fs::path path = test::SavePhoto(test::MakeTestFolder("twice") / "photo.jpg");
    TFreeWinBitmap picture;
    ASSERT_TRUE(picture.LoadU(path.u16string()));

    const TImageInfoFill first = BuildImageInfoRows(path.u16string(), picture.Dib(), nullptr);
    const TImageInfoFill second = BuildImageInfoRows(path.u16string(), picture.Dib(), nullptr);

    EXPECT_EQ(second.Rows, first.Rows);
    EXPECT_EQ(second.ModelHasTags, first.ModelHasTags);
}

TEST(ImageInfoRowsTest, PictureWithoutBitmapGivesTheFileRowsAlone) {
    bool asked = false;
    // The stop test records that it was asked and would also stop the fill. Without a bitmap there
    // are no models to walk, so it must not be called at all.
    const TImageInfoFill fill = BuildImageInfoRows(u"/pics/a.png", nullptr, [&] { return asked = true; });

    EXPECT_EQ(fill.Rows, FileRows("/pics/a.png"));
    EXPECT_EQ(fill.ModelsReached, 0);
    EXPECT_FALSE(asked);
}

// A model whose tags were all removed is not searched (FreeImage's search would deliver garbage) and
// shows as a model without tags.
TEST(ImageInfoRowsTest, ModelEmptiedOfItsTagsShowsNoRows) {
    const TDib dib = test::Allocate(FIT_BITMAP, 4, 4, 24);
    test::SetText(dib.get(), FIMD_COMMENTS, "Comment", "gone");
    // Storing a null tag under a key deletes that key.
    ASSERT_TRUE(FreeImage_SetMetadata(FIMD_COMMENTS, dib.get(), "Comment", nullptr));

    const TImageInfoFill fill = BuildImageInfoRows(u"/x.bmp", dib.get(), nullptr);

    EXPECT_EQ(RowsOf(fill, MetadataGroup(0)), TRows{});
    EXPECT_EQ(ModelsWithTags(fill), std::vector<int>{});
}

TEST(ImageInfoRowsTest, StopTestEndsTheFillBeforeAModel) {
    const fs::path path = test::SavePhoto(test::MakeTestFolder("stop") / "photo.jpg");
    int asked = 0;

    // The stop test is asked once before each model. The first two calls let models 0 and 1
    // through, and the third ends the fill before model 2. ModelsReached is therefore 2, the two
    // rows of FIMD_EXIF_MAIN (1) are there and FIMD_EXIF_EXIF (2) has none.
    const TImageInfoFill fill = FillFor(path, [&] { return ++asked == 3; });

    EXPECT_TRUE(fill.Stopped);
    EXPECT_EQ(fill.ModelsReached, 2);
    EXPECT_EQ(RowsOf(fill, MetadataGroup(FIMD_EXIF_MAIN)).size(), 2u);
    EXPECT_EQ(RowsOf(fill, MetadataGroup(FIMD_EXIF_EXIF)), TRows{});
}

TEST(ImageInfoRowsTest, ExceptionInTheGuardedPartKeepsTheRowsMadeBeforeIt) {
    const fs::path path = test::SavePhoto(test::MakeTestFolder("raise") / "photo.jpg");
    int asked = 0;

    const TImageInfoFill fill = FillFor(path, [&]() -> bool {
        if (++asked == 3)
            throw EConvertError(u"stopped short");
        return false;
    });

    // The exception does not leave BuildImageInfoRows but is carried in the fill, next to the
    // rows, and its type survives for whoever rethrows it. A failed fill does not count as
    // stopped.
    ASSERT_TRUE(fill.Failure);
    EXPECT_THROW(std::rethrow_exception(fill.Failure), EConvertError);
    EXPECT_FALSE(fill.Stopped);
    EXPECT_EQ(fill.ModelsReached, 2);
    EXPECT_EQ(RowsOf(fill, kImageInfoImageGroup).size(), 4u);
    EXPECT_EQ(RowsOf(fill, MetadataGroup(FIMD_EXIF_MAIN)).size(), 2u);
    // Two file rows, four image rows and two rows of the main Exif model.
    EXPECT_EQ(fill.Rows.size(), 8u);
}

// Keys and texts are 8-bit text of the locale's character set, not bytes taken one by one.
TEST(ImageInfoRowsTest, TagTextsAreConvertedFromTheLocaleCharacterSet) {
    // The locale is shared by the whole process, so it is put back in a destructor, which also
    // runs when an ASSERT leaves the test early. The name is copied into a string because later
    // setlocale calls may overwrite the text that the first one returned.
    struct TLocale {
        std::string Saved = std::setlocale(LC_ALL, nullptr);
        ~TLocale() { std::setlocale(LC_ALL, Saved.c_str()); }
    } restore;
    ASSERT_TRUE(std::setlocale(LC_ALL, "C.UTF-8"));
    const TDib dib = test::Allocate(FIT_BITMAP, 4, 4, 24);
    test::SetText(dib.get(), FIMD_COMMENTS, "Caf\xC3\xA9", "na\xC3\xAFve");

    const TImageInfoFill fill = BuildImageInfoRows(u"/x.bmp", dib.get(), nullptr);

    // The count stays that of the stored bytes: "naïve" shows five characters but takes six bytes
    // in UTF-8, and the closing zero makes 7.
    EXPECT_EQ(RowsOf(fill, MetadataGroup(0)), (TRows{{2, {u"Café", u"7x ASCII", u"naïve"}}}));
}

struct TFileCase {
    const char16_t* Path;
    TInfoRow Name, Folder;
};

void PrintTo(const TFileCase& c, std::ostream* out) {
    *out << Utf16ToUtf8(c.Path);
}

class ImageInfoFileRowsTest : public testing::TestWithParam<TFileCase> {};

TEST_P(ImageInfoFileRowsTest, SplitsThePathAndCountsUtf16Units) {
    const TFileCase& c = GetParam();
    // With no bitmap the fill consists of the file rows alone, so these paths need not exist.
    EXPECT_EQ(BuildImageInfoRows(c.Path, nullptr, nullptr).Rows, (TRows{c.Name, c.Folder}));
}

// The path is split after its last slash. Without a slash the folder is empty, and with a slash at
// the end the name is empty. The emoji lies outside the basic plane and takes two UTF-16 units, so
// with the four of ".png" its name counts 6.
INSTANTIATE_TEST_SUITE_P(
    Paths, ImageInfoFileRowsTest,
    testing::Values(
        TFileCase{
            u"/pics/a.png", {0, {u"File name", u"(5)", u"a.png"}}, {0, {u"File path", u"(6)", u"/pics/"}}},
        TFileCase{u"a.png", {0, {u"File name", u"(5)", u"a.png"}}, {0, {u"File path", u"(0)", u""}}},
        TFileCase{u"/pics/", {0, {u"File name", u"(0)", u""}}, {0, {u"File path", u"(6)", u"/pics/"}}},
        TFileCase{u"/\U0001F600.png",
                  {0, {u"File name", u"(6)", u"\U0001F600.png"}},
                  {0, {u"File path", u"(1)", u"/"}}}));

// A tag with an odd type number, as a plug-in could set it: 15 names no type, 19 lies outside the table.
class ImageInfoTagTypeTest : public testing::TestWithParam<std::pair<int, const char16_t*>> {};

TEST_P(ImageInfoTagTypeTest, NamesTheTypeOfATag) {
    const TDib dib = test::Allocate(FIT_BITMAP, 4, 4, 24);
    // The cast is needed because FreeImage's enumeration has no name for these numbers.
    test::SetTag(dib.get(), FIMD_CUSTOM, "Odd", static_cast<FREE_IMAGE_MDTYPE>(GetParam().first), 1, "");

    const TRows rows = RowsOf(BuildImageInfoRows(u"/x.bmp", dib.get(), nullptr), MetadataGroup(FIMD_CUSTOM));

    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Texts[0], u"Odd");
    EXPECT_EQ(rows[0].Texts[1], GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(OddTypes, ImageInfoTagTypeTest,
                         testing::Values(std::pair{15, u"1x ?"}, std::pair{19, u"1x unknown"}));

// Holds the naming function itself, so that one test body serves the image, color and tag type
// tables.
struct TNameCase {
    std::u16string_view (*Name)(int);
    int Number;
    std::u16string_view Expected;
};

class ImageInfoNameTableTest : public testing::TestWithParam<TNameCase> {};

TEST_P(ImageInfoNameTableTest, NamesNumbersUpToTheTableEnd) {
    EXPECT_EQ(GetParam().Name(GetParam().Number), GetParam().Expected);
}

// Each table is tried at its last number and one past it: 12 and 13 for image types, 5 and 6 for
// color types, 18 and 19 for tag types. Tag type 15 lies inside its table and gives "?", which
// differs from the kUnknownName of a number outside. The -1 cases check that a negative number is
// not used as an index.
INSTANTIATE_TEST_SUITE_P(
    Edges, ImageInfoNameTableTest,
    testing::Values(TNameCase{ImageTypeName, 0, u"UNKNOWN"}, TNameCase{ImageTypeName, 12, u"RGBAF"},
                    TNameCase{ImageTypeName, 13, kUnknownName}, TNameCase{ImageTypeName, -1, kUnknownName},
                    TNameCase{ColorTypeName, 0, u"min value is white"},
                    TNameCase{ColorTypeName, 5, u"CMYK color model"},
                    TNameCase{ColorTypeName, 6, kUnknownName}, TNameCase{TagTypeName, 14, u"PALETTE"},
                    TNameCase{TagTypeName, 15, u"?"}, TNameCase{TagTypeName, 18, u"IFD8"},
                    TNameCase{TagTypeName, 19, kUnknownName}, TNameCase{TagTypeName, -1, kUnknownName}));

} // namespace
} // namespace glance
