#!/usr/bin/env python3
"""Fails when a C++ source or header uses a name that nothing it includes declares.

A unity build compiles a batch of sources as one unit, which hides a source that uses what only an
earlier source of its batch includes, defines, or opens with `using namespace`. This reads each file's
own include closure within the repository (union of every branch of its conditionals) and the system
headers that closure names, and checks the names each file uses:

  library names   std::..., ::testing::..., and the C libraries' names (gl*, GL_*, lua_*, curl_*, ...)
                  must be provided by a system header of the closure. Which system header provides
                  which name, as the project's compiler sees it, is listed in SystemHeaderNames.txt
                  beside this file (remade by --update-table).
  project names   a class, struct, enum, alias, free function, constant or macro that one repository
                  file declares at namespace scope must be declared in the closure (defined, where
                  the use needs the whole class: Name::, new Name, a base class, a variable).
  namespaces      a name of namespace lark (or one within it) used unqualified needs a
                  `namespace lark` block, `using namespace lark` or `using lark::Name` of the file's
                  own or of its headers.

  CheckIncludes.py SOURCE_DIR [--generated DIR]...         check (DIR: generated headers to resolve)
  CheckIncludes.py SOURCE_DIR --update-table BUILD_DIR      remake the table with BUILD_DIR's compiler
"""

import bisect
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

ROOTS = ["engine", "app", "tests", "tools", "bench", "fuzz", "bindings"]
# Where the targets look for quoted and angled includes after the including file's own folder.
SEARCH = ["engine", "tests/support", "tests/support/peers", "app", "tools", "bindings/support",
          "bindings/client", "bindings/studio", "bindings/builder", "tests/bindings/probe"]
EXTENSIONS = (".h", ".hpp", ".cpp", ".c", ".inl")
TABLE = "SystemHeaderNames.txt"

# The C library's math functions have plain names: some class may have a member of that name.
MATH_WORD = re.compile(r"[a-z][a-z0-9]*")

# Namespaces whose qualified names are looked up in the table.
LIBRARY_NAMESPACES = ("std", "testing", "tinyxml2", "rapidjson", "rapidxml")
# Namespaces within std whose members are listed one by one.
STD_SUBSPACES = {"chrono", "filesystem", "this_thread", "placeholders", "literals", "chrono_literals",
                 "string_literals", "string_view_literals", "rel_ops", "pmr", "execution"}

# Names of the C libraries and system interfaces: distinctive enough that a token is a use.
C_NAME = re.compile(r"""(?x)
    (?:gl|egl|glfw|al|alc)[A-Z]\w* | (?:GL|EGL|GLFW|AL|ALC)_\w+ | (?:GL|EGL|AL|ALC)[a-z][a-z]\w* |
    lua(?:L|open)?_\w+ | LUA(?:I|L)?_\w+ |
    curl_\w+ | CURL\w* | png_\w+ | PNG_\w+ | FT_\w+ | Fc[A-Z]\w* | FC_\w+ | sqlite3\w* | SQLITE_\w+ |
    (?:SSL|EVP|BIO|X509|ERR|RAND|PEM|OSSL|EC|OPENSSL|BN|RSA|HMAC|CRYPTO|TLS|ASN1|OBJ|NID|PKCS\d*)_\w+ |
    (?:inflate|deflate)\w* | Z_[A-Z_]+ | z_stream\w* | (?:uLongf?|uInt|Bytef|crc32|adler32|compress2|compressBound|uncompress)\b |
    unz[A-Z]\w* | UNZ_\w+ | zip[A-Z]\w* | ZIP_\w+ | zlib_filefunc\w* |
    jpeg_\w+ | JPEG_\w+ | JCS_\w+ | J_[A-Z_]+ | JSAMP\w+ | JDIMENSION | TIFF\w* | WebP\w* | WEBP_\w+ |
    sf_\w+ | SF_\w+ | SNDFILE | cp[A-Z]\w* | CP_\w+ | HASH_\w+ | UT_\w+ | (?:DL|LL|CDL)_[A-Z]\w* |
    dl(?:open|sym|close|error|addr|vsym)\b | RTLD_\w+ | (?:MAP|PROT|MADV|EFD|SOCK|AF|PF|IPPROTO|SOL|SO|TCP|MSG|INADDR|POLL|SIG|SA|EPOLL|IFF|IFNAMSIZ|AI|NI|EAI)_\w+ |
    W(?:NOHANG|IFEXITED|EXITSTATUS|IFSIGNALED|TERMSIG)\b | posix_spawn\w* | XML_\w+ |
    S_IS[A-Z]+ | S_I[RWX](?:USR|GRP|OTH)\b | S_IRWX[UGO]\b | O_[A-Z]+\b | F_[A-Z]+\b | SEEK_(?:SET|CUR|END)\b |
    (?:STDIN|STDOUT|STDERR)_FILENO\b | PATH_MAX\b | CLOCK_[A-Z_]+ | sockaddr\w* | addrinfo\b | pollfd\b |
    ifaddrs\b | socklen_t\b | pid_t\b |
    E(?:INTR|AGAIN|WOULDBLOCK|NOENT|EXIST|INPROGRESS|CONNREFUSED|PIPE|BADF|INVAL|NOMEM|ACCES|PERM|ISDIR|NOTDIR|
      NOSPC|TIMEDOUT|CONNRESET|ADDRINUSE|NOTEMPTY|XDEV|RANGE|DOM|ILSEQ)\b |
    (?:sqrt|a?cos|a?sin|a?tan|atan2|fabs|floor|ceil|pow|fmod|round|lround|llround|trunc|exp|exp2|log|log2|log10|
       hypot|fmin|fmax|cbrt|copysign|remainder|nearbyint|rint|ldexp|frexp|modf)f?\b |
    M_(?:PI|PI_2|PI_4|1_PI|2_PI|E|SQRT2|SQRT1_2|LN2|LN10|LOG2E|LOG10E)\b | HUGE_VALF?\b | INFINITY\b | NAN\b |
    (?:FLT|DBL|LDBL)_[A-Z_]+ | U?INT(?:8|16|32|64)?_(?:MAX|MIN)\b | U?LLONG_(?:MAX|MIN)\b | U?LONG_(?:MAX|MIN)\b |
    U?SHRT_(?:MAX|MIN)\b | SIZE_MAX\b | CHAR_BIT\b | U?CHAR_(?:MAX|MIN)\b | SCHAR_(?:MAX|MIN)\b |
    (?:TEST|TEST_F|TEST_P|TYPED_TEST|MOCK_METHOD\d*|EXPECT_CALL|ON_CALL|INSTANTIATE_TEST_SUITE_P|SCOPED_TRACE|
       ADD_FAILURE|ADD_FAILURE_AT|GTEST_SKIP|GTEST_FAIL|SUCCEED|FAIL)\b | (?:EXPECT|ASSERT|GTEST|GMOCK)_\w+
""")

KEYWORDS = set("""alignas alignof and and_eq asm auto bitand bitor bool break case catch char char16_t char32_t
class compl const constexpr const_cast continue decltype default delete do double dynamic_cast else enum
explicit export extern false final float for friend goto if inline int long mutable namespace new noexcept
not not_eq nullptr operator or or_eq override private protected public register reinterpret_cast return
short signed sizeof static static_assert static_cast struct switch template this thread_local throw true
try typedef typeid typename union unsigned using virtual void volatile wchar_t while xor xor_eq
__attribute__ __declspec""".split())

LEX = re.compile(r"""//[^\n]*|/\*.*?\*/
    |(?<!\w)(?:u8|[uUL])?R"([^()\\\s]{0,16})\(.*?\)\1"
    |(?<!\w)(?:u8|[uUL])?"(?:\\.|[^"\\\n])*"
    |(?<![\w.])\.?\d(?:[eEpP][+-]|[\w'.])*
    |(?<!\w)(?:u8|[uUL])?'(?:\\.|[^'\\\n])*'""", re.S | re.X)
DIRECTIVE = re.compile(r"\s*#\s*(\w*)\s*(.*)", re.S)
INCLUDE = re.compile(r"""\s*#\s*include(_next)?\s*([<"])([^>"\n]+)[>"]""")
IDENT = re.compile(r"[A-Za-z_]\w*")


def lex_blank(match):
    text = match.group(0)
    first = text[0]
    if first == "/":
        return " " + "\n" * text.count("\n")
    if first.isdigit() or first == ".":
        return text
    quote = '"' if '"' in text[:4] else "'"
    return quote + quote + "\n" * text.count("\n")


class Source:
    def __init__(self, rel, path, checked):
        self.rel = rel
        self.path = path
        self.checked = checked
        self.folder = os.path.dirname(rel)
        self.includes = []          # (line, quoted, name)
        self.defines = {}           # macro -> (line, fallback)
        self.resolved = []          # repository files included
        self.system = set()         # system headers included
        self.code = ""
        self.decl_code = ""
        self.line_starts = []

    def line(self, offset):
        return bisect.bisect_right(self.line_starts, offset)


def read_source(source):
    with open(source.path, encoding="utf-8", errors="replace") as f:
        raw = f.read()
    raw_lines = raw.split("\n")
    lines = LEX.sub(lex_blank, raw).split("\n")
    bodies = []      # lines that hold a macro's body
    conditions = []  # (dead before, an "#if 0", name an #ifndef tests)
    dead = False
    i = 0
    while i < len(lines):
        text = lines[i]
        if not text.lstrip().startswith("#"):
            if dead:
                lines[i] = ""
            i += 1
            continue
        last = i
        while lines[last].rstrip().endswith("\\") and last + 1 < len(lines):
            last += 1
        full = " ".join(l.rstrip().rstrip("\\") for l in lines[i:last + 1])
        word, rest = DIRECTIVE.match(full).groups()
        rest = rest.strip()
        keep = ""
        if word in ("if", "ifdef", "ifndef"):
            tested = rest if word == "ifndef" else None
            m = re.match(r"!\s*defined\s*\(?\s*(\w+)\s*\)?\s*$", rest)
            if word == "if" and m:
                tested = m.group(1)
            conditions.append([dead, word == "if" and rest == "0", tested])
            if word == "if" and rest == "0":
                dead = True
        elif word in ("elif", "else"):
            if conditions:
                conditions[-1][2] = None
                if conditions[-1][1]:
                    conditions[-1][1] = False
                    dead = conditions[-1][0]
        elif word == "endif":
            if conditions:
                dead = conditions.pop()[0]
        elif dead:
            pass
        elif word == "include" or word == "include_next":
            m = INCLUDE.match(raw_lines[i])
            if m:
                source.includes.append((i + 1, m.group(2) == '"', m.group(3).strip()))
        elif word == "define":
            m = re.match(r"(\w+)(\([^)]*\))?(.*)", rest, re.S)
            if m:
                fallback = any(c[2] == m.group(1) for c in conditions)
                source.defines.setdefault(m.group(1), (i + 1, fallback))
                keep = " " + m.group(3)
        for j in range(i, last + 1):
            lines[j] = ""
        lines[i] = keep
        if keep:
            bodies.append(i)
        i = last + 1
    source.code = "\n".join(lines)
    # Macro bodies are uses, but need not balance braces: the declarations are read without them.
    for i in bodies:
        lines[i] = " " * len(lines[i])
    source.decl_code = "\n".join(lines)
    starts = [0]
    for text in lines[:-1]:
        starts.append(starts[-1] + len(text) + 1)
    source.line_starts = starts


def skip_template_head(head):
    m = re.match(r"template\s*<", head)
    if not m:
        return head
    depth = 0
    for k in range(m.end() - 1, len(head)):
        if head[k] == "<":
            depth += 1
        elif head[k] == ">":
            depth -= 1
            if depth == 0:
                return skip_template_head(head[k + 1:].strip())
    return head


def top_level_paren(head):
    depth = 0
    for k, c in enumerate(head):
        if c == "<":
            depth += 1
        elif c == ">" and depth:
            depth -= 1
        elif c == "(" and depth == 0:
            return k
    return -1


CLASS_HEAD = re.compile(r"(?:typedef\s+)?(class|struct|union)\b([^:(]*?)(?:\s*:(?!:)(.*))?$", re.S)
ENUM_HEAD = re.compile(r"(?:typedef\s+)?enum\b\s*(class\b|struct\b)?\s*(\w*)\s*(?::\s*[\w:\s]+)?$", re.S)
NAMESPACE_HEAD = re.compile(r"(?:inline\s+)?namespace\b\s*([\w:]*)\s*$")
ACCESS = re.compile(r"^(?:(?:public|private|protected)\s*:(?!:)\s*)+")
ATTRIBUTES = re.compile(r"\[\[.*?\]\]|\balignas\s*\([^)]*\)|__attribute__\s*\(\(.*?\)\)", re.S)


class Declarations:
    """What a file declares, read from its text: names at namespace scope, members, namespaces."""

    def __init__(self):
        self.names = []             # (name, kind, namespace, offset, complete)
        self.members = set()        # names declared inside a class or enum
        self.scoped_enumerators = set()
        self.namespace_blocks = []  # (start, end, path)
        self.using_directives = set()
        self.using_declarations = set()
        self.bases = []             # base clauses of classes
        self.qualified_definitions = []  # "lark::LKNode::visit" and the like


def function_name(head):
    """The name a namespace-scope or member declaration with parentheses declares, or None."""
    k = top_level_paren(head)
    before = head[:k].rstrip()
    m = re.search(r"(~?[ \t]*\w+)\s*$", before)
    if not m or before.endswith("operator") or re.search(r"operator\W*$", before):
        return None
    name = m.group(1).replace(" ", "")
    prefix = before[:m.start()].rstrip()
    if prefix.endswith("::") or name.startswith("~"):
        return ("qualified", name)
    words = IDENT.findall(prefix)
    if not words and not re.search(r"[*&>]", prefix):
        return None
    if name in KEYWORDS or all(w in ("static", "inline", "extern", "virtual", "explicit", "constexpr",
                                     "friend") for w in words):
        return ("member-only", name)
    return ("declared", name)


def parse_declarations(source):
    code = source.decl_code
    result = Declarations()
    stack = []   # (kind, name, start): kind "namespace", "class", "enum", "block", "extern"
    start = 0
    pending_typedef = False
    pending_class = None

    def namespace_path():
        return "::".join(s[1] for s in stack if s[0] == "namespace" and s[1])

    def at_declaration_scope():
        return all(s[0] in ("namespace", "extern") for s in stack)

    def in_class():
        return bool(stack) and stack[-1][0] == "class" and all(
            s[0] in ("namespace", "extern", "class") for s in stack)

    for m in re.finditer(r"[{};]", code):
        c = m.group(0)
        head_start = start
        head = code[start:m.start()]
        start = m.end()
        if stack and stack[-1][0] in ("block", "enum") and c != "}":
            if c == "{":
                stack.append(("block", "", m.end()))
            continue
        if "[[" in head or "alignas" in head or "__attribute__" in head:
            head = ATTRIBUTES.sub(" ", head)
        head = head.strip()
        if head.startswith(("public", "private", "protected")):
            head = ACCESS.sub("", head)
        if c == "}":
            if not stack:
                continue
            kind, name, opened = stack.pop()
            if kind == "enum":
                scoped, enum_name = name
                for item in code[opened:m.start()].split(","):
                    e = re.match(r"\s*(\w+)", item)
                    if not e:
                        continue
                    if scoped:
                        result.scoped_enumerators.add(e.group(1))
                    elif at_declaration_scope():
                        result.names.append((e.group(1), "enumerator", namespace_path(), opened, True))
                    else:
                        result.members.add(e.group(1))
                pending_class = ("enum", pending_typedef)
            elif kind == "class":
                pending_class = ("class", pending_typedef)
            elif kind == "namespace":
                result.namespace_blocks.append((opened, m.start(), "::".join(
                    [s[1] for s in stack if s[0] == "namespace" and s[1]] + ([name] if name else []))))
                pending_class = None
            else:
                pending_class = None
            pending_typedef = False
            continue
        declaring = at_declaration_scope()
        member = in_class()
        if not declaring and not member:
            if c == "{":
                stack.append(("block", "", m.end()))
            continue
        body = skip_template_head(head)
        if c == "{":
            ns = NAMESPACE_HEAD.match(body)
            if ns and declaring:
                stack.append(("namespace", ns.group(1).lstrip(":"), m.end()))
                continue
            if re.match(r'extern\s*""\s*$', body):
                stack.append(("extern", "", m.end()))
                continue
            cls = CLASS_HEAD.match(body)
            if cls and "(" not in cls.group(2) and "<" not in cls.group(2) and "=" not in cls.group(2):
                words = [w for w in IDENT.findall(cls.group(2)) if w != "final"]
                name = words[-1] if words else ""
                pending_typedef = body.startswith("typedef")
                if name:
                    if declaring:
                        result.names.append((name, "type", namespace_path(), head_start, True))
                    else:
                        result.members.add(name)
                if cls.group(3):
                    result.bases.append(cls.group(3))
                stack.append(("class", name, m.end()))
                continue
            en = ENUM_HEAD.match(body)
            if en:
                pending_typedef = body.startswith("typedef")
                if en.group(2):
                    if declaring:
                        result.names.append((en.group(2), "type", namespace_path(), head_start, True))
                    else:
                        result.members.add(en.group(2))
                stack.append(("enum", (bool(en.group(1)), en.group(2)), m.end()))
                continue
            record_statement(result, body, declaring, namespace_path(), head_start, pending_class,
                             stack[-1][1] if member else None)
            pending_class = None
            stack.append(("block", "", m.end()))
            continue
        # A statement ending in ";".
        record_statement(result, body, declaring, namespace_path(), head_start, pending_class,
                         stack[-1][1] if member else None)
        pending_class = None
    return result


def record_statement(result, body, declaring, namespace, offset, after_class, class_name):
    body = body.strip()
    if not body:
        return
    if after_class:
        # The declarators after a class body: "} name;" (or the names a typedef gives it).
        kind = "type" if after_class[1] else "variable"
        for name in re.findall(r"(?:^|,)\s*[*&]*\s*(\w+)", body):
            if declaring:
                result.names.append((name, kind, namespace, offset, True))
            else:
                result.members.add(name)
        return
    if body.startswith("using"):
        u = re.match(r"using\s+namespace\s+([\w:]+)", body)
        if u:
            result.using_directives.add(u.group(1).lstrip(":"))
            return
        u = re.match(r"using\s+(\w+)\s*=", body)
        if u:
            if declaring:
                result.names.append((u.group(1), "type", namespace, offset, True))
            else:
                result.members.add(u.group(1))
            return
        u = re.match(r"using\s+(?:typename\s+)?([\w:]*::)?(\w+)\s*$", body)
        if u:
            result.using_declarations.add(u.group(2))
            if not declaring:
                result.members.add(u.group(2))
        return
    if body.startswith(("friend", "static_assert", "template")):
        return
    if body.startswith("typedef"):
        f = re.search(r"\(\s*[*&]\s*(\w+)\s*\)\s*\(", body)
        names = [f.group(1)] if f else re.findall(r"(\w+)\s*(?:\[[^\]]*\]\s*)*(?:,|$)", body)
        for name in names:
            if declaring:
                result.names.append((name, "type", namespace, offset, True))
            else:
                result.members.add(name)
        return
    fwd = re.match(r"(?:class|struct|union|enum(?:\s+class|\s+struct)?)\s+(\w+)\s*(?::\s*[\w:\s]+)?$", body)
    if fwd:
        if declaring:
            result.names.append((fwd.group(1), "type", namespace, offset, False))
        elif class_name is not None:
            result.members.add(fwd.group(1))
        return
    if top_level_paren(body) >= 0 and not re.match(r"[^(]*=", body):
        found = function_name(body)
        if not found:
            return
        how, name = found
        if how == "qualified":
            if declaring:
                result.qualified_definitions.append(body[:top_level_paren(body)])
            return
        if class_name is not None:
            if name != class_name:
                result.members.add(name)
            return
        if how == "declared" and declaring:
            result.names.append((name, "function", namespace, offset, True))
        return
    v = re.search(r"(\w+)\s*(?:\[[^\]]*\]\s*)*(?:=|\{|$)", re.sub(r"=.*", "=", body, flags=re.S))
    if v and v.group(1) not in KEYWORDS:
        if class_name is not None:
            result.members.add(v.group(1))
        elif declaring and IDENT.findall(body[:v.start()]):
            result.names.append((v.group(1), "variable", namespace, offset, True))


def collect(root, generated):
    sources = []
    for top in ROOTS:
        for folder, subfolders, files in os.walk(os.path.join(root, top)):
            subfolders.sort()
            for name in sorted(files):
                if name.endswith(EXTENSIONS):
                    path = os.path.join(folder, name)
                    sources.append(Source(os.path.relpath(path, root), path, True))
    for folder in generated:
        if os.path.isdir(folder):
            for name in sorted(os.listdir(folder)):
                if name.endswith(".h"):
                    path = os.path.abspath(os.path.join(folder, name))
                    sources.append(Source(path, path, False))
    return sources


def read_all(root, generated):
    sources = collect(root, generated)
    for source in sources:
        read_source(source)
    by_path = {s.rel: s for s in sources}
    folders = SEARCH + [os.path.abspath(g) for g in generated]
    for source in sources:
        for line, quoted, name in source.includes:
            candidates = [os.path.normpath(os.path.join(source.folder, name))] if quoted else []
            candidates += [os.path.normpath(os.path.join(f, name)) for f in folders]
            found = next((by_path[c] for c in candidates if c in by_path), None)
            if found is not None:
                source.resolved.append(found)
            else:
                source.system.add(name)
    return sources


def include_closures(sources):
    """Each file's repository closure and the system headers it names (Tarjan's components)."""
    index = {id(s): k for k, s in enumerate(sources)}
    edges = [[index[id(r)] for r in s.resolved] for s in sources]
    order = [None] * len(sources)
    low = [0] * len(sources)
    on_stack = [False] * len(sources)
    stack = []
    closure = [None] * len(sources)
    counter = [0]
    sys.setrecursionlimit(10000)

    def visit(v):
        order[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack[v] = True
        for w in edges[v]:
            if order[w] is None:
                visit(w)
                low[v] = min(low[v], low[w])
            elif on_stack[w]:
                low[v] = min(low[v], order[w])
        if low[v] == order[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack[w] = False
                component.append(w)
                if w == v:
                    break
            files = set(component)
            for w in component:
                for x in edges[w]:
                    if closure[x] is not None:
                        files |= closure[x]
            files = frozenset(files)
            for w in component:
                closure[w] = files

    for v in range(len(sources)):
        if order[v] is None:
            visit(v)
    return closure


# --- The table of system headers and the names they provide -------------------------------------

STANDARD_HEADERS = """algorithm any array atomic bitset cassert cctype cerrno cfenv cfloat charconv chrono cinttypes
climits clocale cmath codecvt complex condition_variable csetjmp csignal cstdarg cstddef cstdint cstdio
cstdlib cstring ctime cuchar cwchar cwctype deque exception execution filesystem forward_list fstream
functional future initializer_list iomanip ios iosfwd iostream istream iterator limits list locale map
memory memory_resource mutex new numeric optional ostream queue random ratio regex scoped_allocator set
shared_mutex sstream stack stdexcept streambuf string string_view system_error thread tuple type_traits
typeindex typeinfo unordered_map unordered_set utility valarray variant vector assert.h ctype.h errno.h
float.h inttypes.h limits.h locale.h math.h setjmp.h signal.h stdarg.h stddef.h stdint.h stdio.h stdlib.h
string.h time.h wchar.h""".split()

# Names of the C++ library checked besides those the repository already uses: the usual ones.
EXTRA_STD_NAMES = """std::accumulate std::all_of std::any std::any_cast std::array std::as_const std::async std::bind
std::bitset std::boolalpha std::byte std::clamp std::cerr std::cin std::cout std::decay_t std::declval
std::dynamic_pointer_cast std::enable_if_t std::exchange std::fill std::fill_n std::find_if std::fixed
std::for_each std::forward_list std::gcd std::hash std::iota std::ios_base std::is_sorted std::istream
std::lcm std::length_error std::logic_error std::make_tuple std::max_element std::multimap std::nullopt_t
std::nullptr_t std::optional std::out_of_range std::partition std::priority_queue std::queue
std::reference_wrapper std::ref std::cref std::setprecision std::setw std::shared_mutex std::shared_lock
std::stack std::static_pointer_cast std::stod std::stof std::stol std::streambuf std::string_view
std::strtoll std::to_wstring std::uint8_t std::uint16_t std::uint32_t std::uint64_t std::int8_t std::int16_t
std::int32_t std::int64_t std::uintptr_t std::intptr_t std::unordered_set std::upper_bound std::wstring
std::ws std::future std::packaged_task std::regex std::regex_match std::regex_search std::smatch
std::error_category std::generic_category std::system_category std::errc std::current_exception
std::exception_ptr std::rethrow_exception std::terminate std::uncaught_exceptions std::quick_exit
std::atexit std::va_list std::tm std::localtime std::gmtime std::strftime std::mktime std::clock
std::isprint std::iscntrl std::ispunct std::isgraph std::islower std::fabsf std::round std::lerp
std::log2 std::log10 std::exp2 std::cbrt std::acos std::atan std::sinh std::cosh std::tanh std::fmodf
std::copysign std::signbit std::modf std::frexp std::ldexp std::fpclassify std::isnormal
std::chrono::steady_clock std::chrono::system_clock std::chrono::high_resolution_clock
std::chrono::duration std::chrono::duration_cast std::chrono::milliseconds std::chrono::microseconds
std::chrono::nanoseconds std::chrono::seconds std::chrono::minutes std::chrono::hours
std::chrono::time_point std::chrono::time_point_cast std::this_thread::sleep_for
std::this_thread::get_id std::this_thread::yield std::filesystem::path std::filesystem::exists
std::filesystem::create_directories std::filesystem::remove_all std::filesystem::directory_iterator
std::filesystem::file_size std::filesystem::temp_directory_path std::filesystem::is_directory
std::filesystem::is_regular_file std::filesystem::filesystem_error std::filesystem::rename
std::filesystem::remove std::filesystem::copy_file std::filesystem::current_path""".split()

# Template arguments a class template is tried with, to see where its whole definition is.
WHOLE_FORMS = ["{}", "{}<int>", "{}<int, int>", "{}<int, 1>", "{}<void()>", "{}<char>"]

QUALIFIED = re.compile(r"\b(std|testing|tinyxml2|rapidjson|rapidxml)\s*::\s*(\w+)(?:\s*::\s*(\w+))?")


def qualified_key(match, keys):
    space, first, second = match.groups()
    if second and first in STD_SUBSPACES | {"internal"} or space != "std" and second:
        longer = "%s::%s::%s" % (space, first, second)
        if longer in keys or not keys:
            return longer
    return "%s::%s" % (space, first)


def qualified_uses(code):
    """Qualified library names a text uses: std::x, std::chrono::x, ::testing::x, ..."""
    found = set()
    for m in QUALIFIED.finditer(code):
        before = code[max(0, m.start() - 64):m.start()].rstrip()
        if before.endswith("::") and re.search(r"\w\s*::$", before):
            continue   # lark::testing::x and the like
        space, first, second = m.groups()
        found.add("%s::%s" % (space, first))
        if second:
            found.add("%s::%s::%s" % (space, first, second))
    return found


def compiler_settings(build):
    with open(os.path.join(build, "compile_commands.json")) as f:
        commands = json.load(f)
    compiler = None
    flags = []
    for entry in commands:
        words = shlex.split(entry["command"]) if "command" in entry else entry["arguments"]
        words = [w for w in words if "ccache" not in os.path.basename(w)]
        if compiler is None and entry["file"].endswith(".cpp"):
            compiler = words[0]
        for k, word in enumerate(words):
            for option in ("-I", "-isystem"):
                if word == option and k + 1 < len(words):
                    flag = [option, words[k + 1]]
                elif word.startswith(option) and len(word) > len(option) and option == "-I":
                    flag = [option, word[2:]]
                else:
                    continue
                if flag not in [flags[i:i + 2] for i in range(0, len(flags), 2)]:
                    flags += flag
    return compiler, flags


def compile_probe(compiler, flags, text, preprocess=False):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "probe.cpp")
        with open(path, "w") as f:
            f.write(text)
        mode = ["-E", "-dD"] if preprocess else ["-fsyntax-only"]
        run = subprocess.run([compiler, "-std=c++17", "-w", "-fno-diagnostics-show-caret",
                              "-fdiagnostics-color=never"] + mode + flags + [path],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, errors="replace")
        if preprocess:
            return run.returncode == 0, run.stdout
        failed = set()
        for line in run.stderr.splitlines():
            m = re.match(re.escape(path) + r":(\d+):\d+: (?:fatal )?error", line)
            if m:
                failed.add(int(m.group(1)))
        crashed = "internal compiler error" in run.stderr or run.returncode != 0 and not failed
        return failed, crashed


def run_probes(compiler, flags, preamble, probes):
    """Compiles the preamble and the probes (lists of lines) and returns the (probe, line) pairs that
    fail. The compiler can crash on a wrong probe: then each half is compiled on its own."""
    lines = list(preamble)
    where = {}
    for p, block in enumerate(probes):
        for q, line in enumerate(block):
            lines.append(line)
            where[len(lines)] = (p, q)
    failed, crashed = compile_probe(compiler, flags, "\n".join(lines) + "\n")
    if not crashed:
        return {where[line] for line in failed if line in where}
    if len(probes) == 1:
        return {(0, q) for q in range(len(probes[0]))}
    half = len(probes) // 2
    first = run_probes(compiler, flags, preamble, probes[:half])
    second = run_probes(compiler, flags, preamble, probes[half:])
    return first | {(p + half, q) for p, q in second}


def probe_lines(name, whole):
    """Lines that compile where the name is declared, and one where it is wholly defined."""
    if "::" in name:
        last = name.rsplit("::", 1)[1]
        if last in STD_SUBSPACES or name in ("std::chrono", "std::filesystem", "std::this_thread"):
            return ["namespace p = ::%s;" % name], None
        whole_line = "static_assert(sizeof(%s) > 0, \"\");" % whole if whole else None
        return ["using ::%s;" % name], whole_line
    return ["#ifndef %s" % name, "using ::%s;" % name, "#endif"], None


def probe_header(compiler, flags, header, names, wholes):
    """The names (and whole definitions) that including the header alone provides."""
    prelude = []
    ok, text = compile_probe(compiler, flags, "#include <%s>\n" % header, preprocess=True)
    if not ok:
        # Some C headers need <cstdio> (FILE) or <cstddef> first: what those give counts too.
        prelude = ["#include <cstddef>", "#include <cstdio>", "#include <cstdint>"]
        ok, text = compile_probe(compiler, flags, "\n".join(prelude) + "\n#include <%s>\n" % header,
                                 preprocess=True)
        if not ok:
            return None
    tokens = set(IDENT.findall(text))
    candidates = [n for n in names if n.rsplit("::", 1)[-1] in tokens]
    probes = []
    for name in candidates:
        lines, whole_line = probe_lines(name, wholes.get(name))
        block = ["namespace p%d {" % len(probes)] + lines + ([whole_line] if whole_line else []) + ["}"]
        probes.append(block)
    failed = run_probes(compiler, flags, prelude + ["#include <%s>" % header], probes)
    provided = set()
    whole = set()
    for p, (name, block) in enumerate(zip(candidates, probes)):
        declared = [q for q, line in enumerate(block[1:-1], 1) if not line.startswith("#")]
        if wholes.get(name) and "::" in name and not block[1].startswith("namespace"):
            declared, whole_at = declared[:-1], declared[-1]
            if (p, whole_at) not in failed:
                whole.add(name)
        if all((p, q) not in failed for q in declared):
            provided.add(name)
    return provided, whole & provided


def whole_forms(compiler, flags, names, headers):
    """For each qualified library name that names a class, a form of it to take sizeof of."""
    qualified = [n for n in names if "::" in n]
    probes = []
    for name in qualified:
        probes.append(["static_assert(sizeof(%s) > 0, \"\");" % form.format("::" + name) for form in WHOLE_FORMS])
    blocks = [["namespace w%d_%d { %s }" % (k, j, line) for j, line in enumerate(block)]
              for k, block in enumerate(probes)]
    failed = run_probes(compiler, flags, ["#include <%s>" % h for h in headers], blocks)
    forms = {}
    for k, name in enumerate(qualified):
        for j, form in enumerate(WHOLE_FORMS):
            if (k, j) not in failed:
                forms[name] = form.format("::" + name)
                break
    return forms


def update_table(root, build, table_path):
    compiler, flags = compiler_settings(build)
    sources = read_all(root, [])
    library, c_names, repo_names, headers = set(EXTRA_STD_NAMES), set(), set(), set(STANDARD_HEADERS)
    for source in sources:
        headers |= source.system
        library |= qualified_uses(source.code)
        c_names |= {t for t in set(IDENT.findall(source.code)) if C_NAME.fullmatch(t)}
        declarations = parse_declarations(source)
        repo_names |= {d[0] for d in declarations.names} | set(source.defines)
    library = {n for n in library if not n.startswith("testing::internal")}
    headers = sorted(h for h in headers if not h.startswith("lbind_"))
    names = sorted(library | c_names | repo_names | {"std::" + n for n in repo_names})
    library_headers = [h for h in headers if h in STANDARD_HEADERS or h.startswith(
        ("gtest/", "gmock/", "rapidjson/", "rapidxml/", "tinyxml2"))]
    wholes = whole_forms(compiler, flags, sorted(library), library_headers)
    provided = {}
    missing = []

    def run(header):
        return header, probe_header(compiler, flags, header, names, wholes)

    with ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for header, result in pool.map(run, headers):
            if result is None:
                missing.append(header)
                continue
            plain, whole = result
            for name in plain:
                provided.setdefault(name, [set(), set()])[0].add(header)
            for name in whole:
                provided[name][1].add(header)
    covered = [h for h in headers if h not in missing]
    with open(table_path, "w") as f:
        f.write("# Which system header provides which name, as %s sees them with -std=c++17: made by\n"
                "# `tests/CheckIncludes.py . --update-table BUILD_DIR`; tests/CheckIncludes.py reads it.\n"
                "# NAME: headers that declare it; NAME!: those of them that define the whole class.\n"
                "# Repository names that a system header also declares are listed too (the check leaves\n"
                "# them alone).\n" % os.path.basename(compiler))
        f.write("@headers: %s\n" % " ".join(covered))
        for name in sorted(provided):
            plain, whole = provided[name]
            f.write("%s: %s\n" % (name, " ".join(sorted(plain))))
            if name in wholes and whole != plain:
                f.write("%s!: %s\n" % (name, " ".join(sorted(whole))))
    if missing:
        print("not compiled alone, left out: " + " ".join(missing))
    print("%d names, %d headers" % (len(provided), len(covered)))


def read_table(path):
    headers = set()
    plain = {}
    whole = {}
    with open(path) as f:
        for line in f:
            if line.startswith("#") or ":" not in line:
                continue
            name, _, rest = line.rstrip("\n").rpartition(": ")
            listed = set(rest.split())
            if name == "@headers":
                headers = listed
            elif name.endswith("!"):
                whole[name[:-1]] = listed
            else:
                plain[name] = listed
    return headers, plain, whole


# --- The check ------------------------------------------------------------------------------------

NOT_A_TYPE = set("""return else case throw new delete goto co_return co_yield co_await sizeof typeid alignof not
and or xor bitand bitor do public protected private virtual typename operator""".split())
LOCAL = re.compile(r"(\w+|>)(?:\s*[*&]+\s*|\s+)([A-Za-z_]\w*)\s*(?=[=;,)(\[{]|:(?!:))")
BINDINGS = re.compile(r"\[\s*(\w+(?:\s*,\s*\w+)*)\s*\]\s*[=:]")
TEMPLATE_PARAMETER = re.compile(r"\b(?:typename|class|struct|enum|union|namespace)\s+(\w+)")
USING_DECLARATION = re.compile(r"\busing\s+(?:typename\s+)?[\w:]*::\s*(\w+)\s*;")
USING_DIRECTIVE = re.compile(r"\busing\s+namespace\s+([\w:]+)")


def declared_by_text(code):
    """Names the file itself may declare anywhere: locals, parameters, template parameters."""
    names = {m.group(2) for m in LOCAL.finditer(code) if m.group(1) not in NOT_A_TYPE}
    for m in BINDINGS.finditer(code):
        names |= set(re.findall(r"\w+", m.group(1)))
    names |= set(TEMPLATE_PARAMETER.findall(code))
    names |= set(re.findall(r"\}\s*(\w+)\s*(?=[\[=;,{(])", code))
    return names


# Test and suite names in GoogleTest's macros name nothing declared elsewhere.
TEST_NAMES = re.compile(r"\b(?:(TEST|INSTANTIATE_TEST_SUITE_P)|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\s*\(\s*(\w+)\s*,\s*(\w+)")


def without_test_names(code):
    def blank(m):
        text = m.group(0)
        start = m.start(2) - m.start() if m.group(1) else m.start(3) - m.start()
        return text[:start] + re.sub(r"\w", " ", text[start:])
    return TEST_NAMES.sub(blank, code)


def context_before(code, start):
    """What comes just before a token: ".", "->", "~", "::" with its qualifier ("" for ::x), or None."""
    k = start
    while k > 0 and code[k - 1] in " \t\n":
        k -= 1
    if k and code[k - 1] == ".":
        return "."
    if k > 1 and code[k - 2:k] == "->":
        return "."
    if k and code[k - 1] == "~":
        return "~"
    if k > 1 and code[k - 2:k] == "::":
        q = re.search(r"(\w*)\s*(?:<[^<>;{}]*>)?\s*$", code[max(0, k - 200):k - 2])
        return "::" + (q.group(1) if q else "?")
    return None


def needs_whole(code, start, end):
    """Whether the use of a class at code[start:end] needs its definition, not just a declaration."""
    before = code[max(0, start - 60):start]
    if re.search(r"(?:\bnew|\b(?:sizeof|alignof|typeid)\s*\(|\b(?:public|protected|private)(?:\s+virtual)?"
                 r"|\bcatch\s*\(\s*(?:const\s+)?|\bdynamic_cast\s*<\s*(?:const\s+)?)\s*$", before):
        return True
    k = end
    rest = code[k:k + 400]
    m = re.match(r"\s*", rest)
    k = m.end()
    if rest[k:k + 1] == "<":
        depth = 0
        while k < len(rest):
            if rest[k] == "<":
                depth += 1
            elif rest[k] == ">":
                depth -= 1
                if depth == 0:
                    break
            elif rest[k] in ";{}":
                return False
            k += 1
        k += 1
    tail = rest[k:].lstrip()
    if tail.startswith("::"):
        return True
    if tail.startswith("{"):
        return True
    if tail.startswith("("):
        return not re.match(r"\(\s*\)\s*[>,)]", tail)
    m = re.match(r"([A-Za-z_]\w*)\s*(;|\{|=(?!=))", tail)
    if m and m.group(1) not in KEYWORDS:
        statement = re.split(r"[;{}]", code[max(0, start - 200):start])[-1]
        return not re.search(r"\b(?:static|extern|typedef|friend|using)\b|[(,]", statement)
    return False


# "Type* name" and the like: which variables, members and functions hold or give what.
DECLARATOR = re.compile(r"\b(\w+)\s*(?:<[^<>;{}()]*>\s*)?([*&]*)\s*(?:const\s+)?\b([A-Za-z_]\w*)\s*(?=[;=,)\[{(]|:(?!:))")
SMART_POINTER = re.compile(r"\b(?:unique_ptr|shared_ptr)\s*<\s*(?:[\w:]*::)?(\w+)\s*>\s*([A-Za-z_]\w*)\s*(?=[;=,)\[{(]|:(?!:))")
ARROW = re.compile(r"\b([A-Za-z_]\w*)\s*(\((?:[^()]|\([^()]*\))*\)\s*)?->")


def declarators(code):
    """For each declared name, the set of (type, "*" when it is a pointer or gives one)."""
    found = {}
    for m in DECLARATOR.finditer(code):
        kind = m.group(1)
        if kind in NOT_A_TYPE or kind in ("const", "static", "inline", "virtual", "explicit", "extern",
                                          "friend", "typedef", "using", "struct", "class", "enum"):
            if kind in NOT_A_TYPE:
                continue
        found.setdefault(m.group(3), set()).add((kind, "*" if m.group(2) == "*" else m.group(2)))
    for m in SMART_POINTER.finditer(code):
        found.setdefault(m.group(2), set()).add((m.group(1), "*"))
    return found


WORD = {}


def first_use(code, name, accept):
    if name not in WORD:
        WORD[name] = re.compile(r"\b%s\b" % re.escape(name))
    for m in WORD[name].finditer(code):
        before = context_before(code, m.start())
        if accept(before):
            yield m


class Rule:
    def __init__(self, kind, namespace, anywhere, whole):
        self.kind = kind            # "type", "function", "variable", "enumerator", "macro"
        self.namespace = namespace
        self.anywhere = anywhere    # files any of which declares the name
        self.whole = whole          # files that define it (types)


def project_rules(sources, declarations, system_names):
    members = set()
    accessed = set()
    sites = {}
    macros = {}
    for k, (source, d) in enumerate(zip(sources, declarations)):
        members |= d.members | d.scoped_enumerators
        accessed |= set(re.findall(r"(?:\.|->)\s*([A-Za-z_]\w*)\b(?!\s*::)", source.code))
        for name, kind, namespace, offset, complete in d.names:
            sites.setdefault(name, []).append((k, kind, namespace, complete))
        for name, (line, fallback) in source.defines.items():
            macros.setdefault(name, []).append((k, fallback))
    rules = {}
    for name, found in sites.items():
        if (name in members or name in accessed or name in system_names or name in macros
                or len(name) < 3 or name in KEYWORDS):
            continue
        kinds = {kind for _, kind, _, _ in found}
        namespaces = {re.sub(r"(::)?\(anonymous\)", "", ns) for _, _, ns, _ in found}
        if len(kinds) > 1 or len(namespaces) > 1:
            continue
        kind = kinds.pop()
        files = {k for k, _, _, _ in found}
        headers = {k for k in files if not sources[k].rel.endswith((".cpp", ".c"))}
        if kind == "type":
            defining = {k for k, _, _, complete in found if complete}
            defining_headers = defining & headers
            if len(defining_headers) > 1 or not defining_headers and len(defining) > 1:
                continue
            rules[name] = Rule(kind, namespaces.pop(), files, defining)
        else:
            if len(headers) > 1 or not headers and len(files) > 1:
                continue
            rules[name] = Rule(kind, namespaces.pop(), files, None)
    for name, found in macros.items():
        if name in sites or name in system_names or any(fallback for _, fallback in found):
            continue
        rules[name] = Rule("macro", "", {k for k, _ in found}, None)
    return rules


def describe(sources, files):
    names = sorted((sources[k].rel for k in files), key=lambda n: (os.path.isabs(n), n))
    headers = [n for n in names if not n.endswith((".cpp", ".c"))] or names
    shown = [os.path.relpath(n, "engine") if n.startswith("engine/") else n for n in headers[:3]]
    return " or ".join('"%s"' % n for n in shown)


def check(root, generated, table_path):
    covered, plain, whole = read_table(table_path)
    sources = read_all(root, generated)
    closures = include_closures(sources)
    systems = [set().union(*(sources[j].system for j in closure)) for closure in closures]
    declarations = [parse_declarations(s) for s in sources]
    system_names = {n.rsplit("::", 1)[-1] for n in plain}
    rules = project_rules(sources, declarations, system_names)
    rules_members = set()
    for d in declarations:
        rules_members |= d.members
    namespace_files = {}
    for k, d in enumerate(declarations):
        for _, _, path in d.namespace_blocks:
            for name in path.split("::"):
                namespace_files.setdefault(name, set()).add(k)
    forward_names = [{n[0] for n in d.names if n[1] == "type" and not n[4]} for d in declarations]
    pointer_cache = []

    def pointer_index():
        """For each declared name, the files that declare it and with what type."""
        if not pointer_cache:
            index = {}
            for j, source in enumerate(sources):
                if source.rel.endswith((".cpp", ".c")):
                    continue   # a source's own are read with it
                for name, kinds in declarators(source.code).items():
                    index.setdefault(name, []).append((j, kinds))
            pointer_cache.append(index)
        return pointer_cache[0]

    repo_sites = {}
    for k, (source, d) in enumerate(zip(sources, declarations)):
        for name in {n[0] for n in d.names} | set(source.defines):
            repo_sites.setdefault(name, set()).add(k)
    library_spaces = {n.split("::")[0] for n in plain if "::" in n}
    namespace_files = {n: files for n, files in namespace_files.items()
                       if n and n not in repo_sites and n not in system_names and n not in library_spaces}
    namespace_names = {"lark", ""}
    for d in declarations:
        for _, _, path in d.namespace_blocks:
            namespace_names |= set(path.split("::"))
    provided_count = {}
    for headers in plain.values():
        for h in headers:
            provided_count[h] = provided_count.get(h, 0) + 1
    included_count = {}
    for source in sources:
        for h in source.system:
            included_count[h] = included_count.get(h, 0) + 1

    def suggest(name, providers):
        """The header to include: the C++ library's own where it has one (the narrowest), else the one
        the project includes most (GLES2's rather than a desktop one that also declares gl*)."""
        standard = [h for h in providers if h in STANDARD_HEADERS and not h.endswith(".h")]
        if standard:
            return "<%s>" % min(standard, key=lambda h: (provided_count.get(h, 0), h))
        return "<%s>" % min(providers, key=lambda h: (-included_count.get(h, 0), provided_count.get(h, 0), h))

    problems = []
    for k, source in enumerate(sources):
        if not source.checked:
            continue
        code = without_test_names(source.code)
        closure = closures[k]
        system = systems[k]
        unknown = bool(system - covered)
        own = declarations[k]
        tokens = set(IDENT.findall(code))
        declared_here = []

        def here():
            """What the file declares itself, read only when a name would be reported."""
            if not declared_here:
                declared_here.append({d[0] for d in own.names} | own.members | own.scoped_enumerators
                                     | set(source.defines) | declared_by_text(code))
            return declared_here[0]
        reported = set()

        def report(offset, text):
            problems.append((source.rel, source.line(offset), text))

        # Names of the C++ library, GoogleTest and the header-only libraries.
        for m in QUALIFIED.finditer(code):
            before = code[max(0, m.start() - 64):m.start()].rstrip()
            if re.search(r"\w\s*::$", before):
                continue
            space, first, second = m.groups()
            key = None
            for candidate in (["%s::%s::%s" % (space, first, second)] if second else []) + ["%s::%s" % (space, first)]:
                if candidate in plain:
                    key = candidate
                    break
            if key is None or key in reported or unknown:
                continue
            end = m.end() if key.count("::") == 2 else m.start(3) if second else m.end()
            last = key.rsplit("::", 1)[1]
            if any(n[2] == space for j in repo_sites.get(last, ()) if j in closure
                   for n in declarations[j].names if n[0] == last):
                continue   # the project declares it in that namespace itself
            if not plain[key] & system:
                reported.add(key)
                report(m.start(), "uses %s, which nothing it includes declares: include %s"
                       % (key, suggest(key, plain[key])))
            elif key in whole and not whole[key] & system and needs_whole(code, m.start(), end):
                reported.add(key)
                report(m.start(), "uses the whole of %s, which nothing it includes defines: include %s"
                       % (key, suggest(key, whole[key])))

        # typeid needs std::type_info declared.
        if "typeid" in tokens and "std::type_info" in plain and not plain["std::type_info"] & system and not unknown:
            m = re.search(r"\btypeid\b", code)
            report(m.start(), "uses typeid, which needs std::type_info: include <typeinfo>")

        # Names of the C libraries.
        for name in tokens:
            if name not in plain or not C_NAME.fullmatch(name) or unknown:
                continue
            if plain[name] & system or repo_sites.get(name, set()) & closure or name in here():
                continue
            if MATH_WORD.fullmatch(name) and (name in repo_sites or name in rules_members):
                continue   # "log" or "round" of the project's own, found in a class's scope
            for m in first_use(code, name, lambda b: b is None or b == "::"):
                report(m.start(), "uses %s, which nothing it includes declares: include %s"
                       % (name, suggest(name, plain[name])))
                break

        # Names the project declares.
        directives = set(USING_DIRECTIVE.findall(code))
        using_names = set(USING_DECLARATION.findall(code))
        for j in closure:
            directives |= declarations[j].using_directives
            using_names |= declarations[j].using_declarations
        directives = {d.lstrip(":") for d in directives}
        # Within a class derived from one of lark's, or a member defined out of its class, the names
        # of the bases are found unqualified.
        derived = bool(own.bases) or bool(own.qualified_definitions)
        outside = {}

        def tokens_outside(namespace):
            """The names the file uses outside its blocks of the namespace (or of one within it)."""
            if namespace not in outside:
                text = list(code)
                for start, end, path in own.namespace_blocks:
                    if path == namespace or path.startswith(namespace + "::"):
                        text[start:end] = " " * (end - start)
                outside[namespace] = set(IDENT.findall("".join(text)))
            return outside[namespace]

        # A namespace of the project named (qualified, aliased, opened with using) needs a declaration.
        for name in tokens & namespace_files.keys():
            if namespace_files[name] & closure or name in here():
                continue
            for m in WORD.setdefault(name + "::", re.compile(
                    r"\b%s\s*::|\bnamespace\s+\w+\s*=\s*[\w:]*\b%s\b|\busing\s+namespace\s+[\w:]*\b%s\b"
                    % ((re.escape(name),) * 3))).finditer(code):
                if m.group(0).startswith(name) and context_before(code, m.start()) == ".":
                    continue
                report(m.start(), "uses namespace %s, which only %s declares: include it"
                       % (name, describe(sources, namespace_files[name])))
                break

        # A member reached through a pointer to a class that only a declaration of it makes known.
        if "->" in code:
            forward = set()
            for j in closure:
                forward |= forward_names[j]
            forward = {t for t in forward if t in rules and rules[t].kind == "type" and rules[t].whole
                       and not rules[t].whole & closure and k not in rules[t].anywhere}
            if forward:
                mine = declarators(code)
                for m in ARROW.finditer(code):
                    kinds = set(mine.get(m.group(1), ()))
                    for j, found in pointer_index().get(m.group(1), ()):
                        if j in closure:
                            kinds |= found
                    if len(kinds) != 1:
                        continue
                    (kind, pointer), = kinds
                    if pointer != "*" or kind not in forward or kind in reported or kind in here():
                        continue
                    reported.add(kind)
                    report(m.start(), "uses a member of %s through %s, which only %s defines (what it includes "
                           "only declares it): include it" % (kind, m.group(1), describe(sources, rules[kind].whole)))

        for name in tokens & rules.keys():
            rule = rules[name]
            if k in rule.anywhere:
                continue
            namespace = rule.namespace
            declared = bool(rule.anywhere & closure)
            whole_missing = rule.kind == "type" and rule.whole and not rule.whole & closure
            # Unqualified names of namespace lark need the file's own way into that namespace.
            unqualified = not (rule.kind in ("function", "macro") or not namespace.startswith("lark") or derived
                               or name in using_names
                               or any(namespace == d or namespace.endswith("::" + d) for d in directives)
                               or name not in tokens_outside(namespace))
            if declared and not whole_missing and not unqualified:
                continue
            if name in here():
                continue

            def accepted(before, namespace=rule.namespace):
                if before is None or before == "::":
                    return True
                qualifier = before[2:] if before.startswith("::") else None
                return qualifier in namespace_names and (namespace == qualifier or namespace.endswith("::" + qualifier))

            uses = list(first_use(code, name, accepted))
            if not uses:
                continue
            if not declared:
                where = describe(sources, rule.anywhere)
                verb = "defines" if rule.kind == "macro" else "declares"
                report(uses[0].start(), "uses %s, which only %s %s: include it" % (name, where, verb))
                continue
            if whole_missing:
                whole_uses = [m for m in uses if needs_whole(code, m.start(), m.end())]
                if whole_uses:
                    report(whole_uses[0].start(), "uses the whole of %s, which only %s defines (what it "
                           "includes only declares it): include it" % (name, describe(sources, rule.whole)))
                    continue
            if not unqualified:
                continue
            for m in uses:
                if context_before(code, m.start()) is not None:
                    continue
                inside = any(start <= m.start() <= end and (path == namespace or path.startswith(namespace + "::"))
                             for start, end, path in own.namespace_blocks)
                if not inside:
                    report(m.start(), "uses %s of namespace %s unqualified, with no `using namespace %s`, "
                           "`namespace %s {` or `%s::` of its own" % (name, namespace, namespace, namespace, namespace))
                    break
    for path, line, text in sorted(problems):
        print("%s:%d: %s" % (path, line, text))
    if problems:
        print("%d problem(s): a unity build may hide them; each source must compile on its own." % len(problems))
    return 1 if problems else 0


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    root = os.path.abspath(argv[1])
    table = os.path.join(os.path.dirname(os.path.abspath(__file__)), TABLE)
    os.chdir(root)
    if len(argv) == 4 and argv[2] == "--update-table":
        update_table(root, os.path.abspath(argv[3]), table)
        return 0
    generated = []
    rest = argv[2:]
    while rest:
        if rest[0] == "--generated" and len(rest) > 1:
            generated.append(rest[1])
            rest = rest[2:]
        else:
            print(__doc__)
            return 2
    return check(root, generated, table)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
