// Fonts: fontconfig maps a request of CreateFont to a font file, FreeType
// scales it so that the character cell has the height asked for, and the
// stock fonts are made the same way on first use. Each font keeps a face of
// its own; the library lives while any font does.
#include "gdi/text.h"
#include "kernel/handles.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_set>

namespace gdi {

namespace {

constexpr int DefaultCellHeight = 16;
// Beyond this a glyph is mostly memory: no screen of the period was taller.
constexpr int MaxPixels = 1024;
constexpr size_t FaceNameSize = 31; // LF_FACESIZE less its terminator
constexpr int FamilyScript = 0x40, FamilyDecorative = 0x50;
constexpr int SemiBold = 600;

FT_Library Library = nullptr;
int LiveFaces = 0;

// The generic family fontconfig falls back to after the face name, so an
// unknown name still gets a face of the kind asked for.
const char *GenericFamily(int pitchAndFamily) {
  int family = pitchAndFamily & 0xF0;
  if (family == FF_MODERN || (pitchAndFamily & 0x03) == FIXED_PITCH)
    return "monospace";
  if (family == FF_ROMAN)
    return "serif";
  if (family == FamilyScript)
    return "cursive";
  if (family == FamilyDecorative)
    return "fantasy";
  return "sans-serif";
}

std::string PatternString(FcPattern *pattern, const char *object) {
  FcChar8 *value = nullptr;
  if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value)
    return "";
  return (const char *)value;
}

// Vertical extent of the face in font units, descender positive. Windows
// fits usWinAscent + usWinDescent into the cell; faces without an OS/2
// table use the horizontal header.
struct FaceExtent {
  long ascender, descender;
};

FaceExtent ExtentOf(FT_Face face) {
  auto *os2 = (TT_OS2 *)FT_Get_Sfnt_Table(face, FT_SFNT_OS2);
  FaceExtent e{face->ascender, -(long)face->descender};
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0)
    e = {os2->usWinAscent, os2->usWinDescent};
  if (e.ascender + e.descender <= 0)
    e = {face->units_per_EM * 4L / 5, face->units_per_EM / 5L};
  return e;
}

int FaceWeight(FT_Face face) {
  auto *os2 = (TT_OS2 *)FT_Get_Sfnt_Table(face, FT_SFNT_OS2);
  if (os2 && os2->version != 0xFFFF && os2->usWeightClass > 0)
    return os2->usWeightClass;
  return (face->style_flags & FT_STYLE_FLAG_BOLD) ? FW_BOLD : FW_NORMAL;
}

long AverageWidthUnits(FT_Face face) {
  auto *os2 = (TT_OS2 *)FT_Get_Sfnt_Table(face, FT_SFNT_OS2);
  if (os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0)
    return os2->xAvgCharWidth;
  return face->units_per_EM / 2;
}

int RoundedPixels(FT_Pos value26_6) {
  return (int)((value26_6 + 32) >> 6);
}

FT_Face OpenFace(const FontChoice &choice) {
  if (!Library && FT_Init_FreeType(&Library) != 0) {
    Library = nullptr;
    return nullptr;
  }
  FT_Face face = nullptr;
  if (FT_New_Face(Library, choice.file.c_str(), choice.index, &face) != 0)
    return nullptr;
  // Bitmap-only faces cannot be scaled to the cell; the caller then draws
  // with the metrics alone rather than with glyphs of a wrong size.
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  ++LiveFaces;
  return face;
}

// Sets the face's size and the font's metrics. height > 0 is the cell
// (ascent + descent), height < 0 the em, as CreateFont reads them.
void ScaleFont(Font &font, FT_Face face, int height, int width) {
  FaceExtent e = ExtentOf(face);
  double units = (double)(e.ascender + e.descender), em = face->units_per_EM;
  double emPixels;
  if (height > 0) {
    emPixels = height * em / units;
    font.ascent = (int)std::lround(e.ascender * height / units);
    font.descent = height - font.ascent;
  } else {
    emPixels = -height;
    font.ascent = (int)std::lround(e.ascender * emPixels / em);
    font.descent = std::max(0, (int)std::lround(e.descender * emPixels / em));
  }
  // The rasterizer works at a whole number of pixels per em, as the
  // period's did: a font's hinting is made for those, and at fractions
  // of a pixel its stems come out one pixel wide in one letter and two in
  // the next.
  FT_F26Dot6 emHeight = std::max<FT_F26Dot6>(64, std::lround(emPixels) * 64);
  FT_F26Dot6 emWidth = emHeight;
  if (width > 0)
    emWidth = std::max<FT_F26Dot6>(64, std::lround(width * 64.0 * em / AverageWidthUnits(face)));
  FT_Set_Char_Size(face, emWidth, emHeight, 72, 72);
  font.glyphs->sizeX64 = emWidth;
  font.glyphs->sizeY64 = emHeight;
  font.glyphs->emPixels = (int)std::lround(emPixels);
  FT_Fixed xScale = face->size->metrics.x_scale;
  font.averageWidth64 = width > 0 ? width * 64 : (int)FT_MulFix(AverageWidthUnits(face), xScale);
  font.averageWidth = RoundedPixels(font.averageWidth64);
  font.maxWidth = RoundedPixels(FT_MulFix(face->max_advance_width, xScale));
}

// A font without a face (no font file could be opened) still has a cell, so
// the layout of controls and menus holds; it draws no glyphs.
void ScaleWithoutFace(Font &font, int height) {
  int cell = height > 0 ? height : -height * 5 / 4;
  font.ascent = cell * 4 / 5;
  font.descent = cell - font.ascent;
  font.glyphs->emPixels = height > 0 ? cell * 4 / 5 : -height;
  font.averageWidth = std::max(1, cell / 2);
  font.averageWidth64 = font.averageWidth * 64;
  font.maxWidth = cell;
}

Font *MakeFont(int height, int width, int weight, bool italic, bool underline, int pitchAndFamily,
               const char *face) {
  Font *font = new Font;
  font->glyphs = new GlyphCache;
  if (height == 0)
    height = DefaultCellHeight;
  height = std::clamp(height, -MaxPixels, MaxPixels);
  width = std::clamp(width, 0, MaxPixels);
  font->height = height;
  font->weight = weight > 0 ? std::min(weight, 1000) : FW_NORMAL;
  font->italic = italic;
  font->underline = underline;
  font->pitchAndFamily = pitchAndFamily;
  if (face)
    font->face = std::string(face, strnlen(face, FaceNameSize));
  FontChoice choice;
  FT_Face ftFace = nullptr;
  if (ChooseFont(font->face, font->weight, italic, pitchAndFamily, &choice))
    ftFace = OpenFace(choice);
  if (!ftFace) {
    ScaleWithoutFace(*font, height);
    font->height = font->ascent + font->descent;
    return font;
  }
  font->file = choice.file;
  font->faceIndex = choice.index;
  font->ftFace = ftFace;
  font->glyphs->emboldened = font->weight >= SemiBold && FaceWeight(ftFace) < SemiBold;
  font->glyphs->slanted = italic && !(ftFace->style_flags & FT_STYLE_FLAG_ITALIC);
  ScaleFont(*font, ftFace, height, width);
  font->height = font->ascent + font->descent;
  return font;
}

HFONT RegisterFont(Font *font) {
  HFONT handle = kernel::AllocHandle(kernel::HandleKind::Font, font);
  if (!handle)
    DestroyFontObject(font);
  return handle;
}

// The stock fonts as the period's display driver had them: the system font
// is the bold proportional face of menus, buttons and captions.
struct StockFontRecipe {
  int object, height, weight, pitchAndFamily;
};
constexpr StockFontRecipe StockFontRecipes[] = {
    {SYSTEM_FONT, 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS},
    {DEVICE_DEFAULT_FONT, 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS},
    {ANSI_VAR_FONT, 13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS},
    {ANSI_FIXED_FONT, 13, FW_NORMAL, FIXED_PITCH | FF_MODERN},
    {OEM_FIXED_FONT, 12, FW_NORMAL, FIXED_PITCH | FF_MODERN},
    {SYSTEM_FIXED_FONT, 16, FW_NORMAL, FIXED_PITCH | FF_MODERN},
};

struct StockFontSlot {
  HFONT handle = 0;
  Font *font = nullptr;
};
StockFontSlot StockFonts[StockObjectCount];

const StockFontRecipe *StockRecipeOf(int object) {
  for (const StockFontRecipe &recipe : StockFontRecipes)
    if (recipe.object == object)
      return &recipe;
  return nullptr;
}

// Liberation 2 is hinted for grey-scale screens: in black and white its
// capitals get stems of two pixels at some sizes (12 to 14 pixels to the
// em), its small letters one. Liberation 1, of the same metrics, is hinted
// for black and white, and fontconfig prefers the newer version; where both
// are installed, the font mapper takes the older one of the same style.
constexpr FcChar32 LiberationTwo = 0x20000; // fontversion 2.0
const char *const LiberationFamilies[] = {"Liberation Serif", "Liberation Sans", "Liberation Mono"};

bool IsLiberation(const std::string &family) {
  return std::find(std::begin(LiberationFamilies), std::end(LiberationFamilies), family) !=
         std::end(LiberationFamilies);
}

int IntegerOf(FcPattern *pattern, const char *object) {
  int value = 0;
  FcPatternGetInteger(pattern, object, 0, &value);
  return value;
}

// The first version's file of the matched face, if it is installed.
void PreferLiberationOne(FcPattern *match, FontChoice *choice) {
  std::string family = PatternString(match, FC_FAMILY);
  if (!IsLiberation(family) || (FcChar32)IntegerOf(match, FC_FONTVERSION) < LiberationTwo)
    return;
  FcPattern *same = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, family.c_str(), FC_WEIGHT,
                                   FcTypeInteger, IntegerOf(match, FC_WEIGHT), FC_SLANT,
                                   FcTypeInteger, IntegerOf(match, FC_SLANT), (char *)nullptr);
  FcObjectSet *objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FONTVERSION, (char *)nullptr);
  FcFontSet *found = same && objects ? FcFontList(nullptr, same, objects) : nullptr;
  FcChar32 best = 0;
  for (int i = 0; found && i < found->nfont; ++i) {
    FcPattern *font = found->fonts[i];
    FcChar32 version = (FcChar32)IntegerOf(font, FC_FONTVERSION);
    std::string file = PatternString(font, FC_FILE);
    if (version < LiberationTwo && version >= best && !file.empty()) {
      best = version;
      choice->file = file;
      choice->index = IntegerOf(font, FC_INDEX);
    }
  }
  if (found)
    FcFontSetDestroy(found);
  if (objects)
    FcObjectSetDestroy(objects);
  if (same)
    FcPatternDestroy(same);
}

bool AskFontconfig(const std::string &face, int weight, bool italic, int pitchAndFamily,
                   FontChoice *choice) {
  FcPattern *pattern = FcPatternCreate();
  if (!pattern)
    return false;
  if (!face.empty())
    FcPatternAddString(pattern, FC_FAMILY, (const FcChar8 *)face.c_str());
  FcPatternAddString(pattern, FC_FAMILY, (const FcChar8 *)GenericFamily(pitchAndFamily));
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(std::clamp(weight, 1, 1000)));
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern *match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match)
    return false;
  choice->file = PatternString(match, FC_FILE);
  choice->index = 0;
  FcPatternGetInteger(match, FC_INDEX, 0, &choice->index); // absent: the file's first face
  PreferLiberationOne(match, choice);
  FcPatternDestroy(match);
  return !choice->file.empty();
}

// The installed fonts do not change while we run: each request goes to
// fontconfig once, or not at all when an earlier run's answer holds.
// Dialogs ask for the same few fonts over and over.
constexpr size_t MaxRememberedChoices = 64;
std::map<std::string, FontChoice> RememberedChoices;

} // namespace

void ForgetFontChoices() {
  RememberedChoices.clear();
  ResetFontCache();
}

bool ChooseFont(const std::string &face, int weight, bool italic, int pitchAndFamily,
                FontChoice *choice) {
  std::string key = face + '\x1F' + std::to_string(weight) + (italic ? "i" : "r") +
                    std::to_string(pitchAndFamily);
  auto found = RememberedChoices.find(key);
  if (found != RememberedChoices.end()) {
    *choice = found->second;
    return true;
  }
  if (!RecallFontChoice(key, choice)) {
    if (!AskFontconfig(face, weight, italic, pitchAndFamily, choice))
      return false;
    KeepFontChoice(key, *choice);
  }
  if (RememberedChoices.size() >= MaxRememberedChoices)
    RememberedChoices.clear();
  RememberedChoices[key] = *choice;
  return true;
}

namespace {

// fontconfig's answer for a character: a face of the font's kind that
// holds it, its charset deciding before the family.
bool AskFontconfigFor(const Font &font, uint32_t code, FontChoice *choice) {
  FcPattern *pattern = FcPatternCreate();
  FcCharSet *wanted = FcCharSetCreate();
  bool found = false;
  if (pattern && wanted && FcCharSetAddChar(wanted, code)) {
    if (!font.face.empty())
      FcPatternAddString(pattern, FC_FAMILY, (const FcChar8 *)font.face.c_str());
    FcPatternAddString(pattern, FC_FAMILY, (const FcChar8 *)GenericFamily(font.pitchAndFamily));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(std::clamp(font.weight, 1, 1000)));
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern *match = FcFontMatch(nullptr, pattern, &result)) {
      FcCharSet *has = nullptr;
      if (FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch &&
          FcCharSetHasChar(has, code)) {
        choice->file = PatternString(match, FC_FILE);
        choice->index = 0;
        FcPatternGetInteger(match, FC_INDEX, 0, &choice->index);
        found = !choice->file.empty();
      }
      FcPatternDestroy(match);
    }
  }
  if (wanted)
    FcCharSetDestroy(wanted);
  if (pattern)
    FcPatternDestroy(pattern);
  return found;
}

// Characters that no installed face has: asked about once, in a bounded set.
constexpr size_t MaxMissingCharacters = 1024;
std::unordered_set<uint32_t> MissingEverywhere;

void CloseFallbacks(Font *font) {
  for (FallbackFace &f : font->glyphs->fallbacks)
    if (f.ftFace) {
      FT_Done_Face((FT_Face)f.ftFace);
      --LiveFaces;
    }
  font->glyphs->fallbacks.clear();
}

} // namespace

void *FallbackFaceFor(Font &font, uint32_t code) {
  GlyphCache &cache = *font.glyphs;
  for (FallbackFace &f : cache.fallbacks)
    if (f.ftFace && FT_Get_Char_Index((FT_Face)f.ftFace, code) != 0)
      return f.ftFace;
  if (!font.ftFace || MissingEverywhere.count(code))
    return nullptr;
  FontChoice choice;
  if (!AskFontconfigFor(font, code, &choice)) {
    if (MissingEverywhere.size() >= MaxMissingCharacters)
      MissingEverywhere.clear();
    MissingEverywhere.insert(code);
    return nullptr;
  }
  for (FallbackFace &f : cache.fallbacks)
    if (f.file == choice.file && f.index == choice.index)
      return nullptr; // that face was asked for already and lacks it after all
  if (cache.fallbacks.size() >= MaxFallbackFaces)
    CloseFallbacks(&font);
  FT_Face face = OpenFace(choice);
  if (!face)
    return nullptr;
  FT_Set_Char_Size(face, cache.sizeX64, cache.sizeY64, 72, 72);
  cache.fallbacks.push_back({choice.file, choice.index, face});
  return FT_Get_Char_Index(face, code) != 0 ? face : nullptr;
}

void DestroyFontObject(Font *font) {
  if (!font)
    return;
  for (StockFontSlot &slot : StockFonts)
    if (slot.font == font)
      slot = StockFontSlot{};
  CloseFallbacks(font);
  if (font->ftFace) {
    FT_Done_Face((FT_Face)font->ftFace);
    --LiveFaces;
  }
  delete font->glyphs;
  delete font;
}

HFONT StockFont(int object) {
  const StockFontRecipe *recipe = StockRecipeOf(object);
  if (!recipe)
    return 0;
  StockFontSlot &slot = StockFonts[object];
  // The handle table may have been reset under us; a handle that no longer
  // leads to our font is never handed out again.
  if (slot.handle && kernel::Lookup<Font>(slot.handle, kernel::HandleKind::Font) == slot.font)
    return slot.handle;
  Font *font =
      MakeFont(recipe->height, 0, recipe->weight, false, false, recipe->pitchAndFamily, "");
  HFONT handle = RegisterFont(font);
  if (handle)
    slot = {handle, font};
  return handle;
}

HFONT SystemFont() {
  return StockFont(SYSTEM_FONT);
}

void ResetFonts() {
  if (LiveFaces == 0 && Library) {
    FT_Done_FreeType(Library);
    Library = nullptr;
  }
}

Font *FontOfDC(HDC dc) {
  DC *d = GetDC(dc);
  if (!d)
    return nullptr;
  Font *font = d->font ? GetFont(d->font) : nullptr;
  return font ? font : GetFont(SystemFont());
}

int FontHeight(HFONT font) {
  Font *f = GetFont(font ? font : SystemFont());
  return f ? f->ascent + f->descent : 0;
}

int AverageCharWidth64(HFONT font) {
  Font *f = GetFont(font ? font : SystemFont());
  return f ? f->averageWidth64 : 0;
}

} // namespace gdi

using namespace gdi;

HFONT CreateFont(int height, int width, int /*escapement*/, int /*orientation*/, int weight,
                 BYTE italic, BYTE underline, BYTE /*strikeOut*/, BYTE /*charSet*/,
                 BYTE /*outPrecision*/, BYTE /*clipPrecision*/, BYTE /*quality*/,
                 BYTE pitchAndFamily, LPCSTR face) {
  return RegisterFont(
      MakeFont(height, width, weight, italic != 0, underline != 0, pitchAndFamily, face));
}

BOOL GetTextMetrics(HDC dc, TEXTMETRIC *metrics) {
  Font *font = FontOfDC(dc);
  if (!font || !metrics)
    return FALSE;
  constexpr BYTE PitchIsVariable = 0x01, Vector = 0x02, TrueType = 0x04;
  bool fixed = font->ftFace && FT_IS_FIXED_WIDTH((FT_Face)font->ftFace);
  int cell = font->ascent + font->descent;
  TEXTMETRIC tm{};
  tm.tmHeight = (int16_t)cell;
  tm.tmAscent = (int16_t)font->ascent;
  tm.tmDescent = (int16_t)font->descent;
  tm.tmInternalLeading = (int16_t)std::max(0, cell - font->glyphs->emPixels);
  tm.tmExternalLeading = 0;
  tm.tmAveCharWidth = (int16_t)font->averageWidth;
  tm.tmMaxCharWidth = (int16_t)font->maxWidth;
  tm.tmWeight = (int16_t)font->weight;
  tm.tmItalic = font->italic;
  tm.tmUnderlined = font->underline;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFF;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  // The pitch bit is set for variable pitch, as Windows has always had it.
  tm.tmPitchAndFamily = (BYTE)((font->pitchAndFamily & 0xF0) | (fixed ? 0 : PitchIsVariable) |
                               (font->ftFace ? Vector | TrueType : 0));
  tm.tmCharSet = ANSI_CHARSET;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  *metrics = tm;
  return TRUE;
}
