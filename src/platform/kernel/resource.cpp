// Resources built into the program. The build embeds every file of
// resources/; the resource script quilvo.rc among them names the resources:
//   <id> ICON "file"   <id> BITMAP "file"   <id> HELP "file"
//   <id> MENU          followed by a BEGIN ... END block
//   <id> DIALOG x, y, w, h   then STYLE, CAPTION, FONT ... lines, then a block
// "//" starts a comment. A block keeps its inner lines as they are written
// (nested BEGIN and END included), less comments and blank lines.
#include "kernel/internal.h"
#include "kernel/kernel.h"
#include "win16.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

// Defined by the source that the build generates from resources/.
struct EmbeddedFile {
  const char *name;
  const uint8_t *data;
  size_t size;
};
extern const EmbeddedFile EmbeddedResources[];

namespace kernel {

namespace {

constexpr std::string_view Blanks = " \t\r";

std::string_view Trim(std::string_view text) {
  return TrimBlanks(text, Blanks);
}

std::string_view TrimEnd(std::string_view text) {
  size_t end = text.find_last_not_of(Blanks);
  return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

// The line without its comment; a "//" inside a quoted text is no comment.
std::string_view WithoutComment(std::string_view line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"')
      quoted = !quoted;
    else if (!quoted && line[i] == '/' && i + 1 < line.size() && line[i + 1] == '/')
      return line.substr(0, i);
  }
  return line;
}

std::string Upper(std::string_view text) {
  std::string result(text);
  for (char &c : result)
    c = (char)toupper((unsigned char)c);
  return result;
}

// Splits off the first word of text.
std::string_view TakeWord(std::string_view *text) {
  std::string_view t = Trim(*text);
  size_t end = t.find_first_of(" \t");
  std::string_view word = t.substr(0, end);
  *text = end == std::string_view::npos ? std::string_view{} : Trim(t.substr(end));
  return word;
}

// Memory options that old scripts put after the type mean nothing here.
std::string_view WithoutMemoryOptions(std::string_view rest) {
  static const char *const options[] = {"PRELOAD",     "LOADONCALL", "FIXED", "MOVEABLE",
                                        "DISCARDABLE", "PURE",       "IMPURE"};
  for (;;) {
    std::string_view probe = rest;
    std::string word = Upper(TakeWord(&probe));
    bool option = false;
    for (const char *o : options)
      option = option || word == o;
    if (!option)
      return rest;
    rest = probe;
  }
}

bool ParseId(std::string_view word, int *id) {
  if (word.empty() || word.size() > 5)
    return false;
  int value = 0;
  for (char c : word) {
    if (c < '0' || c > '9')
      return false;
    value = value * 10 + (c - '0');
  }
  if (value > 0xFFFF)
    return false;
  *id = value;
  return true;
}

// Only these open a block; any other line names a file or is not for us
// (#include, #define), so a stray line never swallows what follows.
bool IsBlockType(const std::string &type) {
  return type == "MENU" || type == "DIALOG" || type == "MENUEX" || type == "DIALOGEX";
}

// A file name in quotes, or the first word.
std::string_view FileName(std::string_view rest) {
  if (rest.empty() || rest[0] != '"')
    return TakeWord(&rest);
  size_t close = rest.find('"', 1);
  return rest.substr(1, close == std::string_view::npos ? rest.npos : close - 1);
}

bool IsBlockStart(std::string_view t) {
  return t == "BEGIN" || t == "{";
}
bool IsBlockEnd(std::string_view t) {
  return t == "END" || t == "}";
}

std::string BaseName(std::string_view path) {
  size_t cut = path.find_last_of("\\/");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::vector<std::string_view> SplitLines(const std::string &text) {
  std::vector<std::string_view> lines;
  std::string_view all = text;
  for (size_t start = 0; start <= all.size();) {
    size_t end = all.find('\n', start);
    if (end == std::string_view::npos)
      end = all.size();
    lines.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Reads the header lines and the block of a MENU or DIALOG from line *i on.
void ReadBlock(const std::vector<std::string_view> &lines, size_t *i, Resource *r) {
  while (*i < lines.size()) {
    std::string_view t = Trim(WithoutComment(lines[(*i)++]));
    if (t.empty())
      continue;
    if (IsBlockStart(t))
      break;
    r->header.emplace_back(t);
  }
  int depth = 1;
  while (*i < lines.size()) {
    std::string_view raw = TrimEnd(WithoutComment(lines[(*i)++]));
    std::string_view t = Trim(raw);
    if (IsBlockStart(t))
      ++depth;
    else if (IsBlockEnd(t) && --depth == 0)
      return;
    if (!t.empty())
      r->lines.emplace_back(raw);
  }
}

std::vector<Resource> &BuiltInResources() {
  static std::vector<Resource> table;
  static bool loaded = false;
  if (!loaded) {
    loaded = true;
    size_t size = 0;
    const uint8_t *script = FindEmbeddedFile("quilvo.rc", &size);
    if (script)
      table = ParseResourceScript(std::string(reinterpret_cast<const char *>(script), size),
                                  FindEmbeddedFile);
  }
  return table;
}

// Resource types given by number, as the period's RT_ values.
std::string TypeName(const char *type) {
  if (!IS_INTRESOURCE(type))
    return Upper(type);
  switch ((uintptr_t)type) {
  case 2:
    return "BITMAP";
  case 3:
  case 14:
    return "ICON";
  case 4:
    return "MENU";
  case 5:
    return "DIALOG";
  default:
    return "";
  }
}

bool StartsKeyword(char c) {
  return isalpha((unsigned char)c) || c == '_';
}

bool InKeyword(char c) {
  return isalnum((unsigned char)c) || c == '_';
}

// A field as written, trimmed; in quotes it is the text between them, with
// "" standing for one quote.
ResourceField FieldOf(std::string_view written) {
  std::string_view t = Trim(written);
  if (t.size() < 2 || t.front() != '"' || t.back() != '"')
    return {std::string(t), false};
  ResourceField field{"", true};
  for (size_t i = 1; i + 1 < t.size(); ++i) {
    if (t[i] == '"' && t[i + 1] == '"')
      ++i;
    field.text += t[i];
  }
  return field;
}

// Splits "a", 1, 2 | WS_X, "b" at the commas outside quotes; a text of
// blanks alone has no fields.
std::vector<ResourceField> SplitFields(std::string_view text) {
  std::vector<ResourceField> fields;
  if (Trim(text).empty())
    return fields;
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') {
      if (quoted && i + 1 < text.size() && text[i + 1] == '"')
        ++i;
      else
        quoted = !quoted;
    } else if (text[i] == ',' && !quoted) {
      fields.push_back(FieldOf(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  fields.push_back(FieldOf(text.substr(start)));
  return fields;
}

bool NameMatches(const Resource &r, const char *name) {
  int id = 0;
  if (IS_INTRESOURCE(name))
    return r.name.empty() && r.id == (int)(uintptr_t)name;
  if (name[0] == '#')
    return ParseId(name + 1, &id) && r.name.empty() && r.id == id;
  return !r.name.empty() && EqualIgnoringCase(r.name, name);
}

} // namespace

std::vector<Resource> ParseResourceScript(const std::string &text,
                                          const uint8_t *(*findFile)(const char *name,
                                                                     size_t *size)) {
  std::vector<Resource> resources;
  std::vector<std::string_view> lines = SplitLines(text);
  for (size_t i = 0; i < lines.size();) {
    std::string_view rest = Trim(WithoutComment(lines[i++]));
    std::string_view nameWord = TakeWord(&rest);
    std::string_view typeWord = TakeWord(&rest);
    if (typeWord.empty())
      continue;
    Resource r;
    r.type = Upper(typeWord);
    if (!ParseId(nameWord, &r.id))
      r.name = nameWord.size() >= 2 && nameWord[0] == '"' && nameWord.back() == '"'
                   ? std::string(nameWord.substr(1, nameWord.size() - 2))
                   : std::string(nameWord);
    rest = WithoutMemoryOptions(rest);
    if (!IsBlockType(r.type)) {
      std::string file = BaseName(FileName(rest));
      r.data = findFile && !file.empty() ? findFile(file.c_str(), &r.size) : nullptr;
      if (r.data)
        resources.push_back(std::move(r));
      continue;
    }
    r.header.emplace_back(rest);
    ReadBlock(lines, &i, &r);
    resources.push_back(std::move(r));
  }
  return resources;
}

ResourceStatement ReadResourceStatement(std::string_view line) {
  ResourceStatement statement;
  std::string_view t = Trim(line);
  size_t end = 0;
  if (!t.empty() && StartsKeyword(t[0]))
    while (end < t.size() && InKeyword(t[end]))
      ++end;
  statement.keyword = t.substr(0, end);
  statement.fields = SplitFields(t.substr(end));
  return statement;
}

const std::string &ResourceStatement::Field(size_t i) const {
  static const std::string none;
  return i < fields.size() ? fields[i].text : none;
}

int ResourceStatement::Number(size_t i) const {
  return atoi(Field(i).c_str());
}

const Resource *FindResource(const char *type, const char *name) {
  return FindResourceIn(BuiltInResources(), type, name);
}

const Resource *FindResourceIn(const std::vector<Resource> &table, const char *type,
                               const char *name) {
  if (!type || !name)
    return nullptr;
  std::string wanted = TypeName(type);
  for (const Resource &r : table)
    if (r.type == wanted && NameMatches(r, name))
      return &r;
  return nullptr;
}

const uint8_t *FindEmbeddedFile(const char *name, size_t *size) {
  if (!name)
    return nullptr;
  std::string base = BaseName(name);
  const EmbeddedFile *similar = nullptr;
  for (const EmbeddedFile *f = EmbeddedResources; f->name; ++f) {
    if (base == f->name) {
      similar = f;
      break;
    }
    if (!similar && EqualIgnoringCase(base, f->name))
      similar = f;
  }
  if (!similar)
    return nullptr;
  if (size)
    *size = similar->size;
  return similar->data;
}

} // namespace kernel
