#!/usr/bin/env python3
"""Writes the C++ wrappers of a Lua binding module from its declarations.

Inputs: the module list (what the module registers, in order) and the .lbind files (the
members of each class and the global functions). Outputs, into --out:
  lbind_<Module>_types.h   the type slots shared by the generated files
  lbind_<Module>_open.cpp  type declarations, class tree, constants and the open function
  lbind_<Module>_<file>.cpp the wrappers declared in one .lbind file
With --reference PAGE it writes the Lua API reference instead, from every module's declarations and the
/* lbind blocks of hand-written code (the section above main describes them).

Declaration lines of a .lbind file (indent members under their class):
  class NAME
      new(ARGS) [= EXPR]                      constructor overload: new, new_local and .call
      delete
      field NAME: KIND                        KIND: number, unsigned, bool, string or a bound type
      const NAME VALUE
      [static] NAME[=NATIVE](ARGS) [-> RET] [= EXPR]
          require COND "message"              raised after the overload is chosen when COND fails
      hand NAME = cppFunction                 hand-written wrapper, defined beside the declarations
      hand field NAME = getter, setter        a variable with hand-written accessors (setter
                                              nullptr: read-only)
      alias NAME = OTHER                      OTHER's wrapper registered under a second name too
      base NAME                               read-only variable __NAME__: self as its base part NAME
  fn NAME(ARGS) [-> RET] [= EXPR]
  hand fn NAME = cppFunction
A method declared NAME(ARGS) const tests its self as "const CLASS".

ARGS: comma-separated "TYPE NAME [= DEFAULT]"; a default makes the argument optional.
  number types (int, float, GLubyte, any enumeration ...)   a Lua number
  bool | cstr (const char*, nil gives null) | string (nil gives "") | function | userdata
  rawfunction            a function tested without the nil test (nil fails as '[not function]')
  luastring              a const char* from a Lua string only: a number (or nil) fails its test
  T* / const T*          bound type T, nil gives null
  T / T& / const T&      bound value T, nil refused
  out TYPE NAME          a number (or a string, passed as std::string&) written by the native and
                         returned after the result
RET: void, a number type, bool, cstr, string, T* (object push or plain handle),
     new T* [when COND] (an engine object that the call made for the script: count 1, not
     autoreleased; the script holds that reference and gives it back with release; with COND, C++
     with the arguments in scope, only when it holds),
     copy T (a new value handed to the collector), ref T (an alias of native storage, "const T"),
     block T [COUNT] (a handle on a new[] block of T that is freed with its Lua value; COUNT,
     C++ with self in scope, is how many elements it holds, else 1).
EXPR is C++ with the arguments and self in scope; without it the native of the same name is called.
"""

import argparse
import os
import re
import sys

NUMBER_NAMES = {
    "int", "unsigned", "unsigned int", "float", "double", "long", "unsigned long", "short",
    "unsigned short", "char", "unsigned char", "GLubyte", "GLenum", "GLuint", "GLint", "GLfloat",
    "GLshort", "GLushort", "size_t", "int32_t", "uint32_t", "int64_t", "uint64_t", "long long",
}


def fail(where, message):
    sys.exit("%s: %s" % (where, message))


class ModuleClass:
    def __init__(self, name, base, native, collect, nomap):
        self.name, self.base, self.native, self.collect, self.nomap = name, base, native, collect, nomap
        self.consts = []  # constants of the class table: (name, value, member they follow or None)


class ModuleList:
    def __init__(self, path):
        self.entries = []  # (kind, name, data)
        self.classes = {}
        self.types = []  # every declared type name, classes first
        self.natives = {}  # type name -> native name or None
        self.nomap = set()
        # Lua bases that a class's native does not derive from (flag foreignbase on that class):
        # their objects are converted with a checked cast, so a wrong object reads as null.
        self.checked = set()
        self.objects = set()  # types flagged object: engine object classes of another module
        self.enums = set()  # types flagged enum: enumerations bound as values
        self.values = []  # (where, enumeration, [constant pattern]): for the reference page only
        last_class = None
        for number, raw in enumerate(open(path), 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            where = "%s:%d" % (path, number)
            words = line.split()
            kind = words[0]
            if raw[0] in " \t":
                # A constant of the class table above it.
                if kind != "const" or last_class is None or len(words) not in (3, 5) or (
                        len(words) == 5 and words[3] != "after"):
                    fail(where, "cannot read '%s'; indented lines are 'const NAME VALUE [after MEMBER]' "
                                "under a class" % line)
                after = words[4] if len(words) == 5 else None
                if any(k[0] == words[1] for k in last_class.consts):
                    fail(where, "%s.%s is listed twice" % (last_class.name, words[1]))
                last_class.consts.append((words[1], words[2], after))
                self.entries.append(("classconst", words[1], (last_class, words[2])))
                continue
            last_class = None
            if kind == "const" and len(words) == 3:
                self.entries.append(("const", words[1], words[2]))
            elif kind == "fn" and len(words) == 2:
                self.entries.append(("fn", words[1], None))
            elif kind == "class" and len(words) >= 4:
                name, base, native = words[1], words[2], words[3]
                flags = set(words[4:])
                # A base is a class of this module or a type declared before it (registered by another).
                if base != "-" and base not in self.classes and base not in self.natives:
                    fail(where, "class %s comes before its base %s" % (name, base))
                if name in self.classes:
                    fail(where, "class %s is listed twice" % name)
                c = ModuleClass(name, "" if base == "-" else base, native, "collect" in flags, "nomap" in flags)
                self.classes[name] = c
                last_class = c
                self.entries.append(("class", name, c))
                # A class declared as a type earlier keeps that place among the types.
                if name not in self.natives:
                    self.types.append(name)
                elif self.natives[name] != native:
                    fail(where, "class %s was declared as a type of another native" % name)
                self.natives[name] = native
                if c.nomap:
                    self.nomap.add(name)
                if "foreignbase" in flags and c.base:
                    self.checked.add(c.base)
            elif kind == "values" and len(words) >= 3:
                self.values.append((where, words[1], words[2:]))
            elif kind == "type" and len(words) >= 3:
                self.types.append(words[1])
                self.natives[words[1]] = None if words[2] == "-" else words[2]
                if "nomap" in words[3:] or words[2] == "-":
                    self.nomap.add(words[1])
                if "object" in words[3:]:
                    self.objects.add(words[1])
                if "enum" in words[3:]:
                    self.enums.add(words[1])
            else:
                fail(where, "cannot read '%s'" % line)

    def is_object(self, name):
        if name in self.objects:
            return True
        c = self.classes.get(name)
        while c:
            if c.name == "LKObject" or c.base in self.objects:
                return True
            c = self.classes.get(c.base)
        return False

    def slot(self, name, const):
        return 2 * self.types.index(name) + (2 if const else 1)


def split_top(text, sep=","):
    parts, depth, cur = [], 0, ""
    for ch in text:
        if ch in "([{<":
            depth += 1
        elif ch in ")]}>":
            depth -= 1
        if ch == sep and depth == 0:
            parts.append(cur)
            cur = ""
        else:
            cur += ch
    if cur.strip():
        parts.append(cur)
    return [p.strip() for p in parts]


class Arg:
    pass


def parse_type(text, mod, where):
    """Returns (kind, ctype, bound name, const)."""
    t = " ".join(text.replace("*", " * ").replace("&", " & ").split())
    const = t.startswith("const ")
    core = t[6:] if const else t
    if core.endswith(" *"):
        name = core[:-2].strip()
        if name not in mod.natives:
            fail(where, "unknown bound type %s" % name)
        return "pointer", name, name, const
    by_ref = core.endswith(" &")
    name = core[:-2].strip() if by_ref else core
    if name in mod.natives:
        return "value", name, name, const
    if name == "bool":
        return "bool", "bool", None, False
    if name == "cstr":
        return "cstr", "const char*", None, False
    if name == "string":
        return "string", "const char*", None, False
    if name == "function":
        return "function", "int", None, False
    if name == "rawfunction":
        return "rawfunction", "int", None, False
    if name == "luastring":
        return "luastring", "const char*", None, False
    if name == "userdata":
        return "userdata", "void*", None, False
    return "number", name, None, False


def parse_args(text, mod, where):
    args = []
    for part in split_top(text):
        a = Arg()
        a.out = part.startswith("out ")
        if a.out:
            part = part[4:]
        a.default = None
        if "=" in part:
            part, a.default = [s.strip() for s in part.split("=", 1)]
        m = re.match(r"^(.*?)\s*\b([A-Za-z_]\w*)$", part)
        if not m:
            fail(where, "cannot read argument '%s'" % part)
        a.name = m.group(2)
        a.kind, a.ctype, a.bound, a.const = parse_type(m.group(1), mod, where)
        if a.out and a.kind not in ("number", "string"):
            fail(where, "out arguments are numbers or strings")
        args.append(a)
    return args


def parse_ret(text, mod, where):
    if not text or text == "void":
        return ("void", None)
    words = text.split()
    if words[0] == "new":
        m = re.match(r"^new\s+(\w+)\s*\*\s*(?:when\s+(.+))?$", text)
        if not m or m.group(1) not in mod.natives or not mod.is_object(m.group(1)):
            fail(where, "new results are engine objects: cannot return '%s'" % text)
        return ("newobject", m.group(1), m.group(2) or "true")
    if words[0] in ("copy", "ref", "block"):
        if words[1] not in mod.natives:
            fail(where, "unknown bound type %s" % words[1])
        if words[0] == "block":
            return ("block", words[1], " ".join(words[2:]) or "1")
        if len(words) > 2:
            fail(where, "cannot return '%s'" % text)
        return (words[0], words[1])
    kind, ctype, bound, const = parse_type(text, mod, where)
    if kind == "pointer":
        return ("object" if mod.is_object(bound) else "handle", bound)
    if kind in ("bool", "cstr", "number"):
        return (kind, ctype)
    if text == "string":
        return ("stdstring", None)
    fail(where, "cannot return '%s'" % text)


class Function:
    def __init__(self):
        self.requires = []


MEMBER_RE = re.compile(
    r"^(static\s+)?([A-Za-z_]\w*)(?:=([A-Za-z_]\w*))?\((.*?)\)\s*(?:->\s*(.*?))?\s*(?:=\s*(.*))?$")
NEW_RE = re.compile(r"^new\((.*?)\)\s*(?:=\s*(.*))?$")


class Unit:
    """One .lbind file."""

    def __init__(self, path, mod):
        self.path = path
        self.name = os.path.splitext(os.path.basename(path))[0]
        self.members = {}  # class -> list of members
        self.functions = {}  # global fn -> list of overloads / hand
        self.order = []  # ("class", name) / ("fn", name)
        current = None
        last = None
        for number, raw in enumerate(open(path), 1):
            stripped = raw.split(" #", 1)[0].rstrip()
            if not stripped.strip() or stripped.lstrip().startswith("#"):
                continue
            where = "%s:%d" % (path, number)
            indent = len(stripped) - len(stripped.lstrip())
            line = stripped.strip()
            if indent == 0:
                current = None
                if line.startswith("class "):
                    current = line.split()[1]
                    if current not in mod.classes:
                        fail(where, "class %s is not in the module list" % current)
                    self.members.setdefault(current, [])
                    self.order.append(("class", current))
                elif line.startswith("hand fn "):
                    m = re.match(r"^hand fn (\w+)\s*=\s*(\w+)$", line)
                    f = Function()
                    f.kind, f.lua, f.hand = "hand", m.group(1), m.group(2)
                    self._add_fn(f)
                elif line.startswith("fn "):
                    last = self._parse_call(line[3:], mod, where, None)
                    self._add_fn(last)
                else:
                    fail(where, "expected class, fn or hand fn")
                continue
            if current is None:
                fail(where, "member outside a class")
            if indent > 4 and line.startswith("require "):
                m = re.match(r'^require\s+(.*?)\s+("(?:[^"\\]|\\.)*")$', line)
                if not m or last is None:
                    fail(where, "cannot read require")
                last.requires.append((m.group(1), m.group(2)))
                continue
            self.members[current].append(self._parse_member(line, mod, where, current))
            last = self.members[current][-1]

    def _add_fn(self, f):
        if f.lua not in self.functions:
            self.functions[f.lua] = []
            self.order.append(("fn", f.lua))
        self.functions[f.lua].append(f)

    def _parse_call(self, text, mod, where, cls, static=False):
        # NAME(ARGS) const: a method that tests its self as the const class.
        constself = re.match(r"^(.*?\))\s+const\b\s*(.*)$", text)
        if constself:
            text = (constself.group(1) + " " + constself.group(2)).strip()
        m = MEMBER_RE.match(text)
        if not m:
            fail(where, "cannot read '%s'" % text)
        f = Function()
        f.kind = "fn" if cls is None else ("static" if (m.group(1) or static) else "method")
        f.lua = m.group(2)
        f.native = m.group(3) or m.group(2)
        f.args = parse_args(m.group(4), mod, where)
        f.ret = parse_ret(m.group(5), mod, where)
        f.expr = m.group(6)
        f.cls = cls
        f.constself = bool(constself)
        return f

    def _parse_member(self, line, mod, where, cls):
        if line == "delete":
            f = Function()
            f.kind, f.lua, f.native, f.cls = "delete", "delete", "delete", cls
            return f
        if line.startswith("field "):
            m = re.match(r"^field\s+(\w+)\s*:\s*(.+)$", line)
            f = Function()
            f.kind, f.lua, f.cls, f.ftype = "field", m.group(1), cls, m.group(2).strip()
            if f.ftype not in ("number", "unsigned", "bool", "string") and f.ftype not in mod.natives:
                fail(where, "unknown field type %s" % f.ftype)
            return f
        if line.startswith("const "):
            words = line.split()
            f = Function()
            f.kind, f.lua, f.value = "const", words[1], words[2]
            return f
        if line.startswith("hand field "):
            m = re.match(r"^hand field\s+(\w+)\s*=\s*(\w+)\s*,\s*(\w+)$", line)
            if not m:
                fail(where, "cannot read '%s'" % line)
            f = Function()
            f.kind, f.lua, f.getter, f.setter = "handfield", m.group(1), m.group(2), m.group(3)
            return f
        if line.startswith("hand "):
            m = re.match(r"^hand\s+([.\w]+)\s*=\s*(\w+)$", line)
            if not m:
                fail(where, "cannot read '%s'" % line)
            f = Function()
            f.kind, f.lua, f.hand = "hand", m.group(1), m.group(2)
            return f
        if line.startswith("base "):
            m = re.match(r"^base\s+(\w+)$", line)
            if not m or m.group(1) not in mod.natives or not mod.natives[m.group(1)]:
                fail(where, "cannot read '%s'; base NAME names a declared type with a native" % line)
            f = Function()
            f.kind, f.lua, f.cls, f.base = "base", "__%s__" % m.group(1), cls, m.group(1)
            return f
        if line.startswith("alias "):
            m = re.match(r"^alias\s+(\w+)\s*=\s*(\w+)$", line)
            if not m:
                fail(where, "cannot read '%s'" % line)
            f = Function()
            f.kind, f.lua, f.target, f.cls = "alias", m.group(1), m.group(2), cls
            return f
        m = NEW_RE.match(line)
        if m:
            f = Function()
            f.kind, f.lua, f.native, f.cls = "new", "new", "new", cls
            f.args = parse_args(m.group(1), mod, where)
            f.expr = m.group(2)
            return f
        return self._parse_call(line, mod, where, cls)


class Writer:
    def __init__(self, mod, module):
        self.mod = mod
        self.module = module
        self.prefix = "lbind_%s_" % module
        self.cache = "&%stypecache" % self.prefix
        self.includes = []

    def native(self, name):
        return self.mod.natives[name]

    # The conversion of a bound pointer: checked for a Lua base that some class does not derive from.
    def caster(self, name):
        return "checkednative" if name in self.mod.checked else "native"

    # Bound arguments whose check also reads their native address into arg<index>.
    @staticmethod
    def by_address(a):
        return a.kind == "value" or (a.kind == "pointer" and a.default is None)

    # Checks and conversions of one argument at a Lua index.
    def check(self, a, index):
        opt = "1" if a.default is not None else "0"
        if a.kind == "number":
            return "bg::isnumber(L, %d, %s, &err, &num%d)" % (index, opt, index)
        if a.kind == "bool":
            return "lbind_isboolean(L, %d, %s, &err)" % (index, opt)
        if a.kind in ("cstr", "string"):
            return "lbind_isstring(L, %d, %s, &err)" % (index, opt)
        if a.kind == "luastring":
            return "bg::isluastring(L, %d, %s, &err)" % (index, opt)
        if a.kind == "userdata":
            return "lbind_isuserdata(L, %d, %s, &err)" % (index, opt)
        if a.kind == "function":
            return "!lbind_isvaluenil(L, %d, &err) && bg::isfunction(L, %d, &err)" % (index, index)
        if a.kind == "rawfunction":
            return "bg::isfunction(L, %d, &err)" % index
        tname = ("const " if a.const else "") + a.bound
        slot = self.mod.slot(a.bound, a.const)
        # An object argument that is gone fails its check, where nil passes.
        if a.kind == "pointer" and a.default is not None:
            return 'bg::isliveusertype(L, %s, %d, %d, "%s", %s, &err)' % (self.cache, index, slot, tname, opt)
        return 'bg::%s(L, %s, %d, %d, "%s", %s, &err, &arg%d)' % (
            "isliveusertype" if a.kind == "pointer" else "isvalue", self.cache, index, slot, tname, opt, index)

    def convert(self, a, index):
        d = a.default
        if a.kind == "number" and d is None:
            return "%s %s = bg::tonum<%s>(num%d);" % (a.ctype, a.name, a.ctype, index)
        if a.kind == "number":
            return "%s %s = bg::optnum<%s>(L, %d, num%d, static_cast<%s>(%s));" % (
                a.ctype, a.name, a.ctype, index, index, a.ctype, d)
        if a.kind == "bool":
            return "bool %s = lbind_toboolean(L, %d, %s) != 0;" % (a.name, index, d if d is not None else "0")
        if a.kind in ("cstr", "luastring"):
            return "const char* %s = lbind_tostring(L, %d, %s);" % (a.name, index, d if d is not None else "nullptr")
        if a.kind == "string" and a.out:
            return "std::string %s = bg::text(lbind_tostring(L, %d, %s));" % (
                a.name, index, d if d is not None else "nullptr")
        if a.kind == "string":
            return "const char* %s = bg::text(lbind_tostring(L, %d, %s));" % (
                a.name, index, d if d is not None else "nullptr")
        if a.kind == "userdata":
            return "void* %s = lbind_touserdata(L, %d, %s);" % (a.name, index, d if d is not None else "nullptr")
        if a.kind in ("function", "rawfunction"):
            return "int %s = bg::addhandler(L, %d);" % (a.name, index)
        native = self.native(a.bound)
        address = "arg%d" % index if self.by_address(a) else "lbind_tousertype(L, %d, %s)" % (
            index, d if d is not None and a.kind == "pointer" else "nullptr")
        if native is None:
            return "void* %s = %s;\n(void)%s;" % (a.name, address, a.name)
        if a.kind == "pointer":
            return "%s* %s = bg::%s<%s>(%s);" % (native, a.name, self.caster(a.bound), native, address)
        if d is not None:
            return ("%s %s_default = %s;\n%s* %s_ptr = bg::native<%s>(%s);\n"
                    "%s& %s = %s_ptr ? *%s_ptr : %s_default;") % (
                native, a.name, d, native, a.name, native, address, native, a.name, a.name, a.name, a.name)
        return "%s& %s = *bg::native<%s>(%s);" % (native, a.name, native, address)

    def push(self, ret, call, owner=False):
        kind, what = ret[0], ret[1]
        if kind == "void":
            return "%s;" % call, 0
        if kind == "number":
            return "lua_pushnumber(L, static_cast<lua_Number>(%s));" % call, 1
        if kind == "bool":
            return "lua_pushboolean(L, (%s) ? 1 : 0);" % call, 1
        if kind == "cstr":
            return "lbind_pushstring(L, %s);" % call, 1
        if kind == "stdstring":
            return "bg::pushtext(L, %s);" % call, 1
        if kind == "object":
            return 'bg::pushobject(L, %s, "%s");' % (call, what), 1
        if kind == "newobject":
            return 'bg::pushnewobject(L, %s, "%s", %s);' % (call, what, ret[2]), 1
        if kind == "handle":
            return 'lbind_pushusertype(L, bg::address(%s), "%s");' % (call, what), 1
        if kind == "copy":
            return "bg::pushvalue<%s>(L, %s, %d, %s);" % (
                self.native(what), self.cache, self.mod.slot(what, False), call), 1
        if kind == "block":
            return 'bg::pushblock(L, %s, "%s", %s);' % (call, what, ret[2]), 1
        if kind == "ref":
            # A view into self's storage keeps self alive, and reads as gone once self is.
            return "bg::pushview(L, %s, %d, &(%s), %d);" % (
                self.cache, self.mod.slot(what, True), call, 1 if owner else 0), 1
        raise AssertionError(kind)

    def wrapper_name(self, f, n):
        if f.kind == "fn":
            return "%s%s%02d" % (self.prefix, f.lua, n)
        return "%s%s_%s%02d" % (self.prefix, f.cls, f.lua, n)

    @staticmethod
    def self_check_of(f):
        """The self check of a method overload (overloads with the same one share it), else None."""
        return getattr(f, "constself", False) if f is not None and f.kind == "method" else None

    def write_call(self, out, f, n, prev, local=False, prev_f=None):
        """A method, class function, global function or constructor overload. A method's self is
        checked once: the rest of its checks and its call are a second function, which falls back
        to the previous overload's second function when that one checks self the same way."""
        name = self.wrapper_name(f, n) + ("_local" if local else "")
        if f.kind == "method":
            const = getattr(f, "constself", False)
            self_check = 'bg::isusertype(L, %s, 1, %d, "%s", 0, &err, &arg1)' % (
                self.cache, self.mod.slot(f.cls, const), ("const " if const else "") + f.cls)
            failed = ("return %s(L);" % prev) if prev else (
                "return lbind_error(L, \"#ferror in function '%s'.\", &err);" % f.lua)
            out.append("static int %s_self(lua_State* L, void* arg1);\n" % name)
            out.append("static int %s(lua_State* L)\n{\n    lbind_Error err;\n    void* arg1 = nullptr;\n"
                       "    if (%s) {\n        return %s_self(L, arg1);\n    }\n    %s\n}\n"
                       % (name, self_check, name, failed))
            shared = prev and self.self_check_of(prev_f) == const
            self.write_checked(out, f, n, "%s_self" % prev if shared else prev, name + "_self", 2, ["arg1"])
            return name
        return self.write_checked(out, f, n, prev, name, 1, [], local)

    def write_checked(self, out, f, n, prev, name, first, given, local=False):
        """The checks from index first on, the call and the fallback; given: the addresses that
        the wrapper receives already checked."""
        checks = []
        addresses = []
        if f.kind in ("static", "new"):
            checks.append('bg::isusertable(L, %s, 1, %d, "%s", &err)' % (self.cache, self.mod.slot(f.cls, False), f.cls))
            first = 2
        for i, a in enumerate(f.args):
            checks.append(self.check(a, first + i))
            if self.by_address(a):
                addresses.append(first + i)
        checks.append("bg::isnoobj(L, %d, &err)" % (first + len(f.args)))
        params = "".join(", void* %s" % g for g in given)
        out.append("static int %s(lua_State* L%s)\n{\n    lbind_Error err;" % (name, params))
        for index in addresses:
            out.append("    void* arg%d = nullptr;" % index)
        for i, a in enumerate(f.args):
            if a.kind == "number":
                out.append("    lua_Number num%d = 0;" % (first + i))
        out.append("    if (%s) {" % "\n        && ".join(checks))
        body = []
        if f.kind == "method":
            native = self.native(f.cls)
            body.append("%s* self = bg::%s<%s>(arg1);" % (native, self.caster(f.cls), native))
        for i, a in enumerate(f.args):
            body.extend(self.convert(a, first + i).split("\n"))
        if f.kind == "method":
            body.append('if (!self) {\n    return lbind_error(L, "invalid \'self\' in function \'%s\'", nullptr);\n}'
                        % f.native)
        for cond, message in f.requires:
            body.append("if (!(%s)) {\n    return lbind_error(L, %s, nullptr);\n}" % (cond, message))
        arglist = ", ".join(("&" + a.name) if a.out and a.kind == "number" else a.name for a in f.args)
        inner = []
        if f.kind == "new":
            native = self.native(f.cls)
            made = f.expr or "new %s(%s)" % (native, arglist)
            if self.mod.is_object(f.cls):
                inner.append("%s* made = %s;" % (native, made))
                inner.append('bg::pushnewobject(L, made, "%s");' % f.cls)
                if local:
                    inner.append("lbind_register_gc(L, -1);")
            elif f.expr:
                # A value lives inside its userdata, which Lua owns: new and new_local alike.
                inner.append("std::unique_ptr<%s> made(%s);" % (native, made))
                inner.append("bg::pushvalue<%s>(L, %s, %d, std::move(*made));" % (
                    native, self.cache, self.mod.slot(f.cls, False)))
            else:
                inner.append("bg::emplacevalue<%s>(L, %s, %d%s);" % (
                    native, self.cache, self.mod.slot(f.cls, False), (", " + arglist) if arglist else ""))
            count = 1
        else:
            if f.expr:
                call = f.expr
            elif f.kind == "method":
                call = "self->%s(%s)" % (f.native, arglist)
            elif f.kind == "static":
                call = "%s::%s(%s)" % (self.native(f.cls), f.native, arglist)
            else:
                call = "%s(%s)" % (f.native, arglist)
            line, count = self.push(f.ret, call, owner=f.kind == "method")
            inner.append(line)
            for a in f.args:
                if a.out and a.kind == "string":
                    inner.append("bg::pushtext(L, %s);" % a.name)
                    count += 1
                elif a.out:
                    inner.append("lua_pushnumber(L, static_cast<lua_Number>(%s));" % a.name)
                    count += 1
        inner.append("return %d;" % count)
        body.append("return lbind_catchexcept(L, [&]() -> int {\n%s\n});" % "\n".join("    " + l for l in inner))
        for l in "\n".join(body).split("\n"):
            out.append("        " + l)
        out.append("    }")
        if prev and prev.endswith("_self"):
            out.append("    return %s(L%s);\n}\n" % (prev, "".join(", " + g for g in given)))
        elif prev:
            out.append("    return %s(L);\n}\n" % (prev + ("_local" if local else "")))
        else:
            out.append("    return lbind_error(L, \"#ferror in function '%s'.\", &err);\n}\n" % f.lua)
        return name

    def write_delete(self, out, f):
        name = "%s%s_delete00" % (self.prefix, f.cls)
        native = self.native(f.cls)
        out.append("static int %s(lua_State* L)\n{\n    lbind_Error err;" % name)
        out.append('    if (bg::isusertype(L, %s, 1, %d, "%s", 0, &err) && bg::isnoobj(L, 2, &err)) {'
                   % (self.cache, self.mod.slot(f.cls, False), f.cls))
        out.append("        %s* self = bg::native<%s>(lbind_tousertype(L, 1, nullptr));" % (native, native))
        out.append("        if (!self) {\n            return lbind_error(L, \"invalid 'self' in function 'delete'\", nullptr);\n        }")
        if self.mod.is_object(f.cls):
            # Destroying an object that a parent, an action, the autorelease pool or native code
            # still holds would leave them a dangling pointer.
            out.append("        if (!bg::onlyscriptholds(L, 1, self)) {\n"
                       "            return lbind_error(L, \"object still held in function 'delete'\", nullptr);\n"
                       "        }")
        if self.mod.is_object(f.cls):
            out.append("        bg::forget(L, 1, lbind_tousertype(L, 1, nullptr), true);")
            out.append("        return lbind_catchexcept(L, [&]() -> int {\n            delete self;\n            return 0;\n        });")
        else:
            # A view's storage belongs to its owner.
            out.append("        if (lbind_tobox(L, 1) && lbind_tobox(L, 1)->kind == lbind_kView) {\n"
                       "            return lbind_error(L, \"object still held in function 'delete'\", nullptr);\n"
                       "        }")
            out.append("        return lbind_catchexcept(L, [&]() -> int {\n            bg::deletevalue(L, 1, self);\n"
                       "            return 0;\n        });")
        out.append("    }\n    return lbind_error(L, \"#ferror in function 'delete'.\", &err);\n}\n")
        return name

    def write_field(self, out, f):
        native = self.native(f.cls)
        unsigned = "unsigned_" if f.ftype == "unsigned" else ""
        get = "lbind_get_%s_%s%s" % (f.cls, unsigned, f.lua)
        set_ = "lbind_set_%s_%s%s" % (f.cls, unsigned, f.lua)
        self_line = ("    %s* self = bg::native<%s>(lbind_tousertype(L, 1, nullptr));\n"
                     "    if (!self) {\n        return lbind_error(L, \"invalid 'self' in accessing variable '%s'\", nullptr);\n    }"
                     % (native, native, f.lua))
        if f.ftype in ("number", "unsigned"):
            push = "lua_pushnumber(L, static_cast<lua_Number>(self->%s));" % f.lua
            check = "lbind_isnumber(L, 2, 0, &err)"
            store = "self->%s = bg::num<decltype(self->%s)>(L, 2, {});" % (f.lua, f.lua)
        elif f.ftype == "bool":
            push = "lua_pushboolean(L, self->%s ? 1 : 0);" % f.lua
            check = "lbind_isboolean(L, 2, 0, &err)"
            store = "self->%s = lbind_toboolean(L, 2, 0) != 0;" % f.lua
        elif f.ftype == "string":
            push = "bg::pushtext(L, self->%s);" % f.lua
            check = "lbind_isstring(L, 2, 0, &err)"
            store = "self->%s = bg::text(lbind_tostring(L, 2, nullptr));" % f.lua
        else:
            # A view of the field keeps its owner alive, and reads as gone once the owner is.
            push = "bg::pushview(L, %s, %d, &self->%s, 1);" % (self.cache, self.mod.slot(f.ftype, False), f.lua)
            check = 'bg::isvalue(L, %s, 2, %d, "%s", 0, &err)' % (self.cache, self.mod.slot(f.ftype, False), f.ftype)
            store = "self->%s = *bg::native<%s>(lbind_tousertype(L, 2, nullptr));" % (
                f.lua, self.native(f.ftype))
        out.append("static int %s(lua_State* L)\n{\n%s\n    %s\n    return 1;\n}\n" % (get, self_line, push))
        out.append("static int %s(lua_State* L)\n{\n%s\n    lbind_Error err;\n    if (!(%s)) {\n"
                   "        return lbind_error(L, \"#vinvalid type in variable assignment.\", &err);\n    }\n"
                   "    %s\n    return 0;\n}\n" % (set_, self_line, check, store))
        return get, set_

    def write_base_part(self, out, f):
        """The getter of a read-only variable that hands out self as its base part."""
        native = self.native(f.cls)
        name = "lbind_get_%s___%s__" % (f.cls, f.base)
        out.append("static int %s(lua_State* L)\n{\n"
                   "    %s* self = bg::native<%s>(lbind_tousertype(L, 1, nullptr));\n"
                   "    if (!self) {\n        return lbind_error(L, \"invalid 'self' in accessing variable '%s'\", nullptr);\n    }\n"
                   "    lbind_pushusertype(L, static_cast<%s*>(self), \"%s\");\n    return 1;\n}\n"
                   % (name, native, native, f.lua, self.native(f.base), f.base))
        return name

    def write_unit(self, unit, path, header):
        out = ["// Generated from %s; do not edit." % os.path.basename(unit.path),
               '#include "%s"' % header, '#include "BindSupport.h"', "#include <lark.h>"]
        out += ['#include "%s"' % h for h in self.includes]
        out += ["", "using namespace lark;", "namespace bg = lark::bindgen;", ""]
        hands = set()
        for kind, name in unit.order:
            fs = unit.members[name] if kind == "class" else unit.functions[name]
            for f in fs:
                if f.kind == "hand":
                    hands.add(f.hand)
                elif f.kind == "handfield":
                    # A read-only variable names no setter ("nullptr").
                    hands.update(h for h in (f.getter, f.setter) if h != "nullptr")
        for h in sorted(hands):
            out.append("int %s(lua_State* L);" % h)
        # Declared only where used, so that the shared support header stays as it is.
        if any(a.kind == "luastring" for kind, name in unit.order
               for f in (unit.members[name] if kind == "class" else unit.functions[name])
               for a in getattr(f, "args", None) or []):
            out.append("namespace lark::bindgen {\nint isluastring(lua_State* L, int index, int allowAbsent, "
                       "lbind_Error* err);\n}")
        out.append("")
        for kind, name in unit.order:
            regs = []
            if kind == "fn":
                for i, f in enumerate(unit.functions[name]):
                    if f.kind == "hand":
                        regs.append('lbind_function(L, "%s", %s);' % (name, f.hand))
                    else:
                        w = self.write_call(out, f, i, self.wrapper_name(f, i - 1) if i else None)
                        regs.append('lbind_function(L, "%s", %s);' % (name, w))
                out.append("void %sfn_%s(lua_State* L)\n{\n%s\n}\n" % (
                    self.prefix, name, "\n".join("    " + r for r in regs)))
                continue
            counts = {}
            last = {}  # the previous overload of each name
            names = []  # the Lua name of each registration in regs
            # An alias names the wrapper that ends up under its target's name: the last overload.
            totals = {}
            for f in unit.members[name]:
                if f.kind in ("method", "static"):
                    totals[f.lua] = totals.get(f.lua, 0) + 1
            for f in unit.members[name]:
                names.extend([f.lua] * (3 if f.kind == "new" else 1) if f.kind != "const" else [None])
                if f.kind == "alias":
                    if f.target not in totals:
                        fail(unit.path, "alias %s of %s names no function of %s" % (f.lua, f.target, name))
                    target = next(g for g in unit.members[name] if g.lua == f.target and g.kind != "alias")
                    regs.append('lbind_function(L, "%s", %s);' % (
                        f.lua, self.wrapper_name(target, totals[f.target] - 1)))
                elif f.kind == "const":
                    regs.append('lbind_constant(L, "%s", %s);' % (f.lua, f.value))
                elif f.kind == "hand":
                    regs.append('lbind_function(L, "%s", %s);' % (f.lua, f.hand))
                elif f.kind == "handfield":
                    regs.append('lbind_variable(L, "%s", %s, %s);' % (f.lua, f.getter, f.setter))
                elif f.kind == "field":
                    g, s = self.write_field(out, f)
                    regs.append('lbind_variable(L, "%s", %s, %s);' % (f.lua, g, s))
                elif f.kind == "base":
                    regs.append('lbind_variable(L, "%s", %s, nullptr);' % (f.lua, self.write_base_part(out, f)))
                elif f.kind == "delete":
                    regs.append('lbind_function(L, "delete", %s);' % self.write_delete(out, f))
                else:
                    n = counts.get(f.lua, 0)
                    counts[f.lua] = n + 1
                    prev = self.wrapper_name(f, n - 1) if n else None
                    w = self.write_call(out, f, n, prev, prev_f=last.get(f.lua))
                    last[f.lua] = f
                    if f.kind == "new":
                        wl = self.write_call(out, f, n, prev, local=True)
                        regs.append('lbind_function(L, "new", %s);' % w)
                        regs.append('lbind_function(L, "new_local", %s);' % wl)
                        regs.append('lbind_function(L, ".call", %s);' % wl)
                    else:
                        regs.append('lbind_function(L, "%s", %s);' % (f.lua, w))
            regs = self.place_class_consts(unit, name, regs, names)
            out.append("void %smembers_%s(lua_State* L)\n{\n%s\n}\n" % (
                self.prefix, name, "\n".join("    " + r for r in regs)))
        write_if_changed(path, "\n".join(out) + "\n")

    def place_class_consts(self, unit, cls, regs, names):
        """Puts the module list's constants of the class after the member each one follows (its last
        registration), in list order, or at the end of the class."""
        assert len(regs) == len(names)
        declared = {f.lua for f in unit.members[cls] if f.kind == "const"}
        placed = {}  # member -> index of the last constant placed after it
        for cname, value, after in self.mod.classes[cls].consts:
            if cname in declared:
                fail(unit.path, "%s.%s is in the module list; declare it there only" % (cls, cname))
            if after is None:
                at = len(regs)
            elif after in placed:
                at = placed[after] + 1
            elif after in names:
                at = len(names) - names[::-1].index(after)
            else:
                fail(unit.path, "the module list puts %s.%s after %s, which the class does not declare"
                     % (cls, cname, after))
            regs.insert(at, 'lbind_constant(L, "%s", %s);' % (cname, value))
            names.insert(at, None)
            placed = {k: (i + 1 if i >= at else i) for k, i in placed.items()}
            if after is not None:
                placed[after] = at
        return regs

    def write_types(self, path):
        out = ["// Generated; do not edit.", "#pragma once", "", "struct lua_State;", ""]
        out.append("// Declared type names, in slot order: a type T has slots 2i+1 (T) and 2i+2 (const T).")
        out.append("extern const char* const %stypenames[];" % self.prefix)
        out.append("namespace lark::bindgen {\nstruct TypeCache;\n}")
        out.append("// This module's type ids and, under its address in each Lua state, its class metatables.")
        out.append("extern lark::bindgen::TypeCache %stypecache;" % self.prefix)
        out.append("constexpr int %stypecount = %d;" % (self.prefix, len(self.mod.types)))
        write_if_changed(path, "\n".join(out) + "\n")

    def write_open(self, units, path, header, chunk):
        mod = self.mod
        declared_classes = set()
        declared_fns = set()
        for u in units:
            declared_classes.update(u.members.keys())
            declared_fns.update(u.functions.keys())
        for fn in declared_fns:
            if not any(k == "fn" and n == fn for k, n, _ in mod.entries):
                fail(path, "function %s is declared but not in the module list" % fn)
        out = ["// Generated from the module list; do not edit.", '#include "%s"' % header,
               '#include "BindSupport.h"', "#include <lark.h>"]
        out += ['#include "%s"' % h for h in self.includes]
        out += ["#include <typeinfo>", ""]
        # Forward declarations let the open function see which native classes exist yet.
        for name in mod.types:
            native = mod.natives[name]
            # Enumerations cannot be declared ahead; the included headers define them.
            if not native or name in mod.enums:
                continue
            ns, _, cls = native.rpartition("::")
            if ns:
                out.append("namespace %s {\nstruct %s;\n}" % (ns, cls))
            else:
                out.append("struct %s;" % cls)
        out += ["", "using namespace lark;", "namespace bg = lark::bindgen;", ""]
        for c in declared_classes:
            out.append("void %smembers_%s(lua_State* L);" % (self.prefix, c))
        for f in sorted(declared_fns):
            out.append("void %sfn_%s(lua_State* L);" % (self.prefix, f))
        out.append("")
        # A class that no file declares yet still gets its listed constants.
        const_only = [c for c in mod.classes.values() if c.consts and c.name not in declared_classes]
        for c in const_only:
            out.append("static void %smembers_%s(lua_State* L)\n{\n%s\n}\n" % (self.prefix, c.name, "\n".join(
                '    lbind_constant(L, "%s", %s);' % (k, v) for k, v, _ in c.consts)))
        out.append("bg::TypeCache %stypecache;\n" % self.prefix)
        out.append("const char* const %stypenames[] = {\n%s\n};\n" % (
            self.prefix, "\n".join('    "%s",' % t for t in mod.types)))
        for name in mod.types:
            c = mod.classes.get(name)
            if c and c.collect:
                out.append("static int lbind_collect_%s(lua_State* L)\n{\n    return bg::collect<%s>(L);\n}\n"
                           % (name, c.native))
        # The list of everything the module registers, for the registration test.
        out.append("namespace lark {\n")
        out.append("int %sopen(lua_State* L);" % self.prefix)
        out.append("extern const lbind_ModuleEntry %sentries[];" % self.prefix)
        out.append("extern const size_t %sentry_count;\n" % self.prefix)
        out.append("const lbind_ModuleEntry %sentries[] = {" % self.prefix)
        for kind, name, data in mod.entries:
            if kind == "const":
                out.append('    { "const", "%s", nullptr, true, true, nullptr },' % name)
            elif kind == "classconst":
                out.append('    { "const", "%s", nullptr, true, true, "%s" },' % (name, data[0].name))
            elif kind == "fn":
                out.append('    { "fn", "%s", nullptr, true, %s, nullptr },' % (
                    name, "true" if name in declared_fns else "false"))
            else:
                out.append('    { "class", "%s", "%s", bg::isComplete<%s>::value, %s, nullptr },' % (
                    name, data.base, data.native, "true" if name in declared_classes else "false"))
        out.append("};")
        out.append("const size_t %sentry_count = sizeof(%sentries) / sizeof(%sentries[0]);\n" % (
            self.prefix, self.prefix, self.prefix))
        out.append("int %sopen(lua_State* L)\n{" % self.prefix)
        out.append("    int top = lua_gettop(L);\n    lbind_open(L);")
        out.append("    for (int i = 0; i < %stypecount; ++i) {\n        lbind_usertype(L, %stypenames[i]);\n    }"
                   % (self.prefix, self.prefix))
        for name in mod.types:
            if name in mod.nomap or not mod.natives[name]:
                continue
            out.append('    bg::mapType<%s>("%s");' % (mod.natives[name], name))
        out.append("    bg::cacheTypes(L, %s, %stypenames, %stypecount);" % (self.cache, self.prefix, self.prefix))
        out.append("    lbind_module(L, nullptr, false);\n    lbind_beginmodule(L, nullptr);")
        index = {n: i for i, n in enumerate(mod.classes)}
        out.append("    bool registered[%d] = {};" % len(index))
        for kind, name, data in mod.entries:
            if kind == "const":
                out.append('    lbind_constant(L, "%s", %s);' % (name, data))
            elif kind == "classconst":
                continue  # registered with its class
            elif kind == "fn":
                if name in declared_fns:
                    out.append("    %sfn_%s(L);" % (self.prefix, name))
            else:
                cond = "bg::isComplete<%s>::value" % data.native
                if data.base in index:
                    cond += " && registered[%d]" % index[data.base]
                coll = "lbind_collect_%s" % name if data.collect else "nullptr"
                has_members = name in declared_classes or data.consts
                members = "%smembers_%s" % (self.prefix, name) if has_members else "nullptr"
                out.append('    registered[%d] = bg::registerClass(L, %s, "%s", "%s", %s, %s);' % (
                    index[name], cond, name, data.base, coll, members))
        out.append("    (void)registered;")
        # A chunk of nothing but comments loads no code.
        if any(l.strip() and not l.strip().startswith("--") for l in chunk.splitlines()):
            lit = "".join("\\x%02x" % b for b in chunk.encode())
            out.append('    static const char chunk[] = "%s";' % lit)
            out.append('    lbind_dobuffer(L, chunk, sizeof(chunk) - 1, "lbind: embedded Lua code 1");')
        out.append("    lua_settop(L, top + 1);\n    lbind_endmodule(L);\n    lua_settop(L, top);\n    return 1;\n}\n")
        out.append("} // namespace lark")
        write_if_changed(path, "\n".join(out) + "\n")


def write_if_changed(path, text):
    try:
        if open(path).read() == text:
            return
    except OSError:
        pass
    with open(path, "w") as f:
        f.write(text)


# The Lua API reference (--reference PAGE): a Markdown page of what scripts can reach, written from the
# module lists, the .lbind files and the declarations of the hand-written functions. Those live beside
# their code, in blocks of the C++ sources that only this page reads:
#
#   /* lbind
#   # Comment lines right above a class, table or module describe it.
#   class NAME [BASE]          members of a class; BASE ('-' for none) for a class no module list has
#   table NAME                 a global table of functions
#   module NAME                what require("NAME") gives
#       [static] NAME(ARGS) [-> RESULTS]  [# note]    in a table or module, a function (called with a dot)
#       class NAME             in a table or module: it holds the class NAME, which no global does; the
#                              page calls the class through it (TABLE.NAME(...), TABLE.NAME:create(...))
#       new(ARGS) | delete | field NAME: TYPE [(read-only)] | const NAME VALUE
#           more of the declaration above, or "# more of its note"
#   fn NAME(ARGS) [-> RESULTS]  [# note]       lines indented under it go on with it, as under a member
#   const NAME VALUE           in groups, as in module lists (below)
#   values TARGET PATTERN...   as in module lists (below)
#   */
#
# ARGS: "TYPE NAME [= DEFAULT]" as in .lbind files, or "..."; RESULTS: "TYPE [NAME]", comma-separated,
# "new T" for an object that the script holds a reference of its own on ("new T when CONDITION" when
# only then). TYPE: a bound type, a C number type or one of REF_LUA_TYPES. A new(ARGS) declares every
# constructor form the class has written by hand.
#
# What the page reads from the .lbind declarations besides their signatures: an out number is a result,
# and an argument only where the call still needs one; "require COUNT <= bg::blockLength(L, INDEX)" makes
# the argument at INDEX a block (of the type it names), COUNT how many of it; a "block T" result makes
# such blocks; "new T* when COND" is new only when COND holds. A module list's
#   values TYPE PATTERN...     the numbers of arguments of the enumeration TYPE are these constants
#   values CLASS:MEMBER(ARG) PATTERN...   the argument ARG of the member (every member that has an
#                              argument ARG for MEMBER *) takes these constants; FUNCTION(ARG) for a
#                              global function
# links those arguments to their constants. PATTERN: a constant's name, a prefix and "*", FIRST..LAST
# (the constants from FIRST to LAST in the page's order), or CLASS.NAME, CLASS.PREFIX* for constants
# of a class table. The constants of a module list or a block are in groups, each headed by the comment
# right above its first constant: the comment's first paragraph is the heading, and paragraphs after a
# line of "#" alone are text under it.

REF_LUA_TYPES = {"number", "string", "boolean", "bool", "table", "function", "rawfunction", "userdata", "any",
                 "nil", "cstr", "luastring"}
REF_GROUPS = ["Classes", "Constructors", "Functions", "Class functions", "Methods", "Variables", "Constants"]
REF_HAND_BLOCK = "/* lbind"
# The sources' column limit: the formatter reflows a longer comment line, and the declaration with it.
REF_LINE_LIMIT = 110
REF_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Where a link's anchor goes before the page's headings have their anchors: "](#" KEY ")".
REF_LINK = "\x00%s\x00"


def ref_bullet(signature, note=""):
    return "`%s`%s" % (signature, ": " + note if note else "")


def ref_signature(call, args, results):
    text = "%s(%s)" % (call, ", ".join(args))
    return text + (" -> " + ", ".join(results) if results else "")


def ref_default(text):
    text = text.strip()
    return "nil" if text in ("nullptr", "NULL") else re.sub(r"\b\w+::", "", text)


def ref_link(text, key):
    return "[%s](#%s)" % (text, REF_LINK % key)


def ref_arg_type(a):
    return {"number": "number", "cstr": "string", "string": "string", "luastring": "string", "bool": "boolean",
            "function": "function", "rawfunction": "function", "userdata": "userdata"}.get(a.kind, a.bound)


def ref_call_name(rc, entry):
    """How a note names the function of an entry: with its class, linked, when it has one."""
    name = "`%s`" % re.sub(r"^(obj:|[\w.]+:)", "", entry.signature.split("(")[0])
    return "%s's %s" % (ref_link(rc.shown(), "class:" + rc.name), name) if rc else name


def ref_enum_name(ctype):
    return ctype.split("::")[-1].strip()


class RefArg:
    """An argument as a call sees it: its Lua type, whether it may be left out, or the "..." of any more,
    and the check that the runtime makes of it (REF_CHECKS)."""

    def __init__(self, type_, optional=False, more=False, check=None):
        self.type, self.optional, self.more = type_, optional, more
        self.check = "any" if more else check or REF_CHECK_OF_TYPE.get(type_, "pointer")


# The runtime's check of each kind of argument, by the kinds of Lua value it lets through ("object" is
# an object of the argument's class or of one derived from it): a number where a string is declared
# passes, nil passes where the wrapper reads it as null, "" or false.
REF_CHECKS = {
    "number": {"number"},  # a string of digits too, which no script passes for a number
    "string": {"string", "number", "nil"},
    "luastring": {"string"},
    "boolean": {"boolean", "nil"},
    "userdata": {"object", "userdata", "nil"},
    "function": {"function"},
    "table": {"table"},
    "pointer": {"object", "nil"},
    "object": {"object"},  # a value of a bound class: nil is refused
    "any": {"number", "string", "nil", "boolean", "object", "userdata", "function", "table", "any"},
}
# The value a script passes where a check of a plain Lua type is made.
REF_VALUE_OF_CHECK = {"number": ("number",), "string": ("string",), "luastring": ("string",),
                      "boolean": ("boolean",), "userdata": ("userdata",), "function": ("function",),
                      "table": ("table",)}
# The check of an argument declared by hand, by its Lua type: the hand-written wrappers use the same
# tests; an engine object argument takes nil, a value (a point, a size) does not.
REF_CHECK_OF_TYPE = {"number": "number", "string": "string", "boolean": "boolean", "function": "function",
                     "table": "table", "userdata": "userdata", "any": "any", "nil": "any"}
# The check of a generated argument by its declared kind.
REF_CHECK_OF_KIND = {"number": "number", "bool": "boolean", "cstr": "string", "string": "string",
                     "luastring": "luastring", "userdata": "userdata", "function": "function",
                     "rawfunction": "function", "pointer": "pointer", "value": "object"}


class RefEntry:
    """A line of the page under a class, table or module: its signature, its note and, for a method, the
    arguments its calls take (form)."""

    def __init__(self, group, signature, note="", form=None, parts=None):
        self.group, self.signature, self.note, self.form = group, signature, note, form
        self.parts = parts  # (call, [argument], [result]) that the signature is written from
        self.blocks = []  # (argument, type, count argument): blocks of values it takes
        self.enums = []  # (argument, enumeration): arguments whose numbers are named constants
        self.makes = None  # (type, count expression): the block of values it gives
        self.argnames = []

    def bullet(self):
        return ref_bullet(self.signature, self.note)

    def add_note(self, text):
        self.note = "%s; %s" % (self.note, text) if self.note else text


def ref_named(entry, parts):
    """The entry, with the names of its arguments from the parts of its signature."""
    entry.argnames = [a.split(" = ")[0].split()[-1] for a in parts[1]]
    return entry


def ref_const_group(comment):
    """A group of constants under the comment right above its first one: the comment's first paragraph
    is the group's heading, and the paragraphs after a line of "#" alone are text under it."""
    paragraphs = [[]]
    for line in comment:
        if line:
            paragraphs[-1].append(line)
        elif paragraphs[-1]:
            paragraphs.append([])
    paragraphs = [" ".join(p) for p in paragraphs if p]
    return {"title": paragraphs[0] if paragraphs else "", "text": paragraphs[1:], "bullets": [], "names": []}


def ref_condition(cond, args):
    """A C++ condition on the arguments, in words where it tests whether an argument is nil."""
    nilable = {a.name for a in args if a.kind in ("pointer", "cstr", "string", "userdata")}
    words = []
    for term in re.split(r"\s*(&&|\|\|)\s*", cond.strip()):
        if term in ("&&", "||"):
            words.append("and" if term == "&&" else "or")
            continue
        m = re.match(r"^(!)?\s*(\w+)$", term) or re.match(r"^()(\w+)\s*!=\s*nullptr$", term)
        n = re.match(r"^(\w+)\s*==\s*nullptr$", term)
        if m and m.group(2) in nilable:
            words.append("%s is %snil" % (m.group(2), "" if m.group(1) else "not "))
        elif n and n.group(1) in nilable:
            words.append("%s is nil" % n.group(1))
        else:
            words.append(term)
    return " ".join(words)


def ref_generated_call(f, first):
    """The Lua arguments, their form and the results of a generated function; first: the Lua index of
    its first argument. An out number is a result; it stays among the arguments, as a placeholder 0, only
    where the call needs it (no default, or arguments after it)."""
    args, form, outs, placeholders = [], [], [], []
    shown = [a for a in f.args]
    while shown and shown[-1].out and shown[-1].kind == "number" and shown[-1].default is not None:
        shown.pop()
    blocks = {}
    for cond, _ in f.requires:
        m = re.match(r"^(\w+)\s*<=\s*bg::blockLength\(L,\s*(\d+)\)$", cond.strip())
        if m and 0 <= int(m.group(2)) - first < len(f.args) and m.group(1) in [a.name for a in f.args]:
            blocks[f.args[int(m.group(2)) - first].name] = m.group(1)
    entry_blocks = []
    for a in f.args:
        if a.out:
            outs.append("%s %s" % (ref_arg_type(a), a.name))
    for a in shown:
        kind = ref_arg_type(a)
        if a.out and a.kind == "number":
            args.append("0")
            placeholders.append(a.name)
            form.append(RefArg("number", a.default is not None))
            continue
        if a.name in blocks:
            kind += "[]"
            entry_blocks.append((a.name, a.bound, blocks[a.name]))
        text = "%s %s" % (kind, a.name)
        args.append(text + (" = " + ref_default(a.default) if a.default is not None else ""))
        form.append(RefArg(kind, a.default is not None, check=REF_CHECK_OF_KIND[a.kind]))
    ret = getattr(f, "ret", ("void", None))
    if ret[0] == "void":
        results = []
    elif ret[0] in ("number", "bool", "cstr", "stdstring"):
        results = [{"number": "number", "bool": "boolean"}.get(ret[0], "string")]
    elif ret[0] == "newobject":
        results = ["new " + ret[1] + ("" if ret[2] == "true" else " when " + ref_condition(ret[2], f.args))]
    elif ret[0] == "block":
        results = [ret[1] + "[]"]
    else:
        results = [ret[1]]
    notes = []
    if len(placeholders) == 1:
        notes.append("the 0 holds the place of %s: the call needs a number there and gives %s back" % (
            placeholders[0], placeholders[0]))
    elif placeholders:
        notes.append("the 0s hold the places of %s and %s: the call needs a number in each and gives them back"
                     % (", ".join(placeholders[:-1]), placeholders[-1]))
    return args, form, results + outs, notes, entry_blocks


def ref_comments_above(path, pattern):
    """The comment lines right above each top-level line matching pattern, by the name it captures; the
    comment that opens the file is the file's own."""
    found, comment, first = {}, [], True
    for number, raw in enumerate(open(path), 1):
        if raw.startswith("#"):
            first = first and (number == 1 or bool(comment))
            comment.append(raw[1:].strip())
            continue
        m = re.match(pattern, raw)
        if m and comment and not first:
            found.setdefault(m.group(1), comment)
        comment, first = [], False
    return found


class RefDecl:
    """A top-level line of a /* lbind block, with its description and its members [where, line, note]."""

    def __init__(self, where, kind, name, base, description):
        self.where, self.kind, self.name, self.base, self.description = where, kind, name, base, description
        self.members = []


def ref_read_hand(path):
    """The declarations in the /* lbind blocks of one C++ file."""
    decls, block, comment, current = [], None, [], None
    for number, raw in enumerate(open(path), 1):
        text = raw.rstrip("\n")
        stripped = text.strip()
        where = "%s:%d" % (path, number)
        if block is None:
            if stripped == REF_HAND_BLOCK:
                block, comment, current = where, [], None
            continue
        if stripped == "*/":
            block = None
            continue
        if len(text.expandtabs(4)) > REF_LINE_LIMIT:
            fail(where, "longer than %d columns, which the formatter would reflow" % REF_LINE_LIMIT)
        indent = len(text) - len(text.lstrip())
        if not stripped:
            comment = []
        elif current is not None and current.members and indent > (0 if current.kind == "fn" else 4):
            # A line indented under a member goes on with its note, or with the declaration itself.
            last = current.members[-1]
            if stripped.startswith("#"):
                last[2] = (last[2] + " " + stripped[1:].strip()).strip()
            elif last[2]:
                fail(where, "a declaration goes on after its note")
            else:
                line, _, note = stripped.partition(" #")
                last[1], last[2] = last[1] + " " + line.strip(), note.strip()
        elif stripped.startswith("#"):
            comment.append(stripped[1:].strip())
        elif indent:
            if current is None or current.kind not in ("class", "table", "module"):
                fail(where, "member outside a class, table or module")
            line, _, note = stripped.partition(" #")
            current.members.append([where, line.strip(), note.strip()])
        else:
            line, _, note = stripped.partition(" #")
            words = line.split()
            if words[0] in ("class", "table", "module") and (
                    len(words) == 2 or (words[0] == "class" and len(words) == 3)):
                current = RefDecl(where, words[0], words[1], words[2] if len(words) == 3 else None, comment)
            elif words[0] == "fn" and len(words) > 1:
                current = RefDecl(where, "fn", None, None, comment)
                current.members.append([where, line[3:].strip(), note.strip()])
            elif words[0] == "const" and len(words) == 3:
                current = RefDecl(where, "const", words[1], words[2], comment)
            elif words[0] == "values" and len(words) >= 3:
                current = RefDecl(where, "values", words[1], words[2:], comment)
            else:
                fail(where, "cannot read '%s'; expected class, table, module, fn, const or values" % line.strip())
            decls.append(current)
            comment = []
    if block is not None:
        fail(block, "the /* lbind block is not closed")
    return decls


class RefClass:
    """A class, table or module of the page, with the entries that document its members."""

    def __init__(self, name, kind, base, section):
        self.name, self.kind, self.base, self.section = name, kind, base, section
        self.description = []
        self.object = False
        self.members = {}  # Lua name -> [RefEntry], in declaration order
        self.hand = {}  # Lua name -> (where, native function): written by hand, not declared yet
        self.table = None  # the table that holds the class when no global does

    def shown(self):
        """The class as scripts name it: through the table that holds it, when one does."""
        return "%s.%s" % (self.table, self.name) if self.table else self.name

    def set(self, name, entries):
        self.members[name] = entries
        self.hand.pop(name, None)


def ref_base_type(arg):
    return arg.type[:-2] if arg.type.endswith("[]") else arg.type


def ref_takes(arg, value, subclass):
    """Whether the runtime's check of arg lets the Lua value through: (kind,) or ("object", class)."""
    if value[0] == "object" and arg.check in ("pointer", "object"):
        return value[1] == ref_base_type(arg) or subclass(value[1], ref_base_type(arg))
    return value[0] in REF_CHECKS[arg.check]


def ref_form_takes(form, values, subclass):
    """Whether a form's checks let a call with these values through: its count, then each argument."""
    required = len([a for a in form if not a.optional and not a.more])
    if len(values) < required or (len(values) > len(form) and not (form and form[-1].more)):
        return False
    return all(ref_takes(form[min(i, len(form) - 1)], v, subclass) for i, v in enumerate(values))


def ref_same_form(mine, theirs, count):
    """Whether a class's form answers a call of count arguments as the base's form does: the same types
    (an override of the same native), or a form written by hand that takes any value there."""
    for i in range(count):
        a, b = mine[min(i, len(mine) - 1)], theirs[min(i, len(theirs) - 1)]
        if not (a.check == "any" or a.type == b.type):
            return False
    return True


def ref_calls(theirs, count, mine, subclass):
    """The calls of count arguments that a base's form takes, as the Lua values they pass: for each
    argument the value a script passes for its type, nil where an object may be left out, and objects
    of derived classes that a class's own form declares there."""
    choices = []
    for i in range(count):
        a = theirs[min(i, len(theirs) - 1)]
        if a.check in ("pointer", "object"):
            values = [("object", ref_base_type(a))] + (
                [("nil",)] if a.check == "pointer" else [])
            for form in mine:
                if form and (i < len(form) or form[-1].more):
                    b = form[min(i, len(form) - 1)]
                    if b.check in ("pointer", "object") and subclass(ref_base_type(b), ref_base_type(a)):
                        values.append(("object", ref_base_type(b)))
        else:
            values = [REF_VALUE_OF_CHECK.get(a.check, ("any",))]
        choices.append(values)
    calls = [[]]
    for values in choices:
        calls = [c + [v] for c in calls for v in dict.fromkeys(values)]
    return calls


def ref_value_words(value):
    """A Lua value of ref_calls in words: "nil", "a number", "an LKSprite"."""
    if value[0] == "nil":
        return "nil"
    name = value[1] if value[0] == "object" else value[0]
    initialism = name[:2].isupper() and name[0] in "FHLMNRSX"
    return "%s %s" % ("an" if name[0] in "AEIOaeio" or initialism else "a", name)


def ref_lost_calls(mine, theirs, count, subclass):
    """The calls of count arguments of the base's form theirs that a call on the class does not run as
    that form: the runtime tries the class's own forms, the last declared first, and the first whose
    checks pass answers, however unlike the base's form it is; none passing is an error."""
    lost = []
    for values in ref_calls(theirs, count, mine, subclass):
        answer = next((f for f in reversed(mine) if ref_form_takes(f, values, subclass)), None)
        if answer is None or not ref_same_form(answer, theirs, count):
            lost.append(values)
    return lost


def ref_lost_values(entry, calls, lost):
    """In words, the values of the lost calls of a base's form, for each argument where they differ from
    the calls still reached: "with nil or a Polygon for other"."""
    words = []
    for i, name in enumerate(entry.argnames[:len(calls[0])]):
        values = [v for v in dict.fromkeys(c[i] for c in lost) if v not in [c[i] for c in calls if c not in lost]]
        if values:
            words.append("%s for %s" % (" or ".join(ref_value_words(v) for v in values), name))
    return "with " + "; ".join(words)


class Reference:
    def __init__(self):
        self.sections = []
        self.classes = {}  # name -> RefClass
        self.functions = {}  # global function -> (section, [RefEntry])
        self.fn_hand = {}  # global function written by hand -> where it is named
        self.types = set()
        self.values = []  # (where, enumeration, [constant pattern])
        self.titles = {}  # module -> title

    def section(self, title, note, module=None):
        # consts: [ref_const_group]
        s = {"title": title, "note": note, "module": module, "consts": [], "types": set()}
        self.sections.append(s)
        return s

    # The modules' declarations.

    def add_module(self, name, list_path, decls):
        mod = ModuleList(list_path)
        units = [Unit(path, mod) for path in decls]
        self.types.update(mod.natives)
        self.values.extend(mod.values)
        files = ", ".join("`%s`" % os.path.relpath(p, REF_ROOT) for p in [list_path] + list(decls))
        title = self.titles.get(name)
        section = self.section(title or "Module %s" % name, (
            "The module `%s`, declared in %s." % (name, files)) if title else "Declared in %s." % files, name)
        section["types"].update(t for t in mod.natives if t not in mod.classes)
        # Global constants, in groups headed by the comment right above a group's first constant.
        comment, after_comment = [], False
        for raw in open(list_path):
            if raw.startswith("#"):
                comment = (comment if after_comment else []) + [raw[1:].strip()]
                after_comment = True
                continue
            words = raw.split("#", 1)[0].split()
            if words[:1] == ["const"] and raw[0] not in " \t":
                if after_comment or not section["consts"]:
                    section["consts"].append(ref_const_group(comment if after_comment else []))
                section["consts"][-1]["bullets"].append(ref_bullet("%s = %s" % (words[1], words[2])))
                section["consts"][-1]["names"].append(words[1])
            after_comment = False
        for c in mod.classes.values():
            rc = self.classes.get(c.name)
            if rc is None:
                rc = self.classes[c.name] = RefClass(c.name, "class", c.base, section)
            rc.object = rc.object or mod.is_object(c.name)
            for cname, value, _ in c.consts:
                rc.members[cname] = [RefEntry("Constants", "%s.%s = %s" % (c.name, cname, value))]
        for unit in units:
            for cls, text in ref_comments_above(unit.path, r"^class\s+(\w+)").items():
                self.classes[cls].description = self.classes[cls].description or text
            hands = self.hand_members(unit.path)
            for kind, name in unit.order:
                if kind == "class":
                    self.add_members(self.classes[name], unit.members[name], hands)
                    continue
                entries = self.functions.setdefault(name, (section, []))[1]
                for f in unit.functions[name]:
                    if f.kind == "hand":
                        self.fn_hand[name] = (hands[(None, name)], f.hand)
                    else:
                        entries.append(self.generated_entry(None, f, name))

    @staticmethod
    def hand_members(path):
        """Where each member written by hand is named in a .lbind file, by (class or None, Lua name)."""
        found, cls = {}, None
        for number, raw in enumerate(open(path), 1):
            line = raw.split(" #", 1)[0].rstrip()
            m = re.match(r"^class\s+(\w+)", line)
            if m:
                cls = m.group(1)
            m = re.match(r"^hand fn\s+(\w+)", line) or re.match(r"^\s+hand\s+(?:field\s+)?([.\w]+)", line)
            if m:
                found[(None if line.startswith("hand fn") else cls, m.group(1))] = "%s:%d" % (path, number)
        return found

    def add_members(self, rc, members, hands):
        cls = rc.name
        for f in members:
            if f.kind in ("hand", "handfield"):
                rc.members.setdefault(f.lua, [])
                rc.hand[f.lua] = (hands[(cls, f.lua)], f.hand if f.kind == "hand" else f.getter)
                continue
            entries = rc.members.setdefault(f.lua, [])
            if f.kind == "const":
                entries.append(RefEntry("Constants", "%s.%s = %s" % (cls, f.lua, f.value)))
            elif f.kind == "delete":
                entries.append(RefEntry("Methods", "obj:delete()", form=[]))
            elif f.kind == "field":
                ftype = {"unsigned": "number", "bool": "boolean"}.get(f.ftype, f.ftype)
                entries.append(RefEntry("Variables", "obj.%s: %s" % (f.lua, ftype)))
            elif f.kind == "base":
                entries.append(RefEntry("Variables", "obj.%s: %s (read-only)" % (f.lua, f.base)))
            elif f.kind == "alias":
                for g in members:
                    if g.lua == f.target and g.kind in ("method", "static"):
                        entries.append(self.generated_entry(rc, g, f.lua))
            elif f.kind == "new":
                args, _, _, _, _ = ref_generated_call(f, 2)
                # new gives an engine object to the script; new_local and the call give it to Lua.
                entries.append(RefEntry("Constructors", ref_signature(
                    "%s:new" % cls, args, [("new " if rc.object else "") + cls])))
                for form, call in (("new_local", "%s:new_local" % cls), (".call", cls)):
                    rc.members.setdefault(form, []).append(
                        RefEntry("Constructors", ref_signature(call, args, [cls])))
            else:
                entries.append(self.generated_entry(rc, f, f.lua))

    @staticmethod
    def generated_entry(rc, f, lua):
        args, form, results, notes, blocks = ref_generated_call(f, 1 if f.kind == "fn" else 2)
        if f.kind == "fn":
            entry = RefEntry("Functions", ref_signature(lua, args, results))
        elif f.kind == "static":
            entry = RefEntry("Class functions", ref_signature("%s:%s" % (rc.name, lua), args, results))
        else:
            entry = RefEntry("Methods", ref_signature("obj:%s" % lua, args, results), form=form,
                             parts=("obj:%s" % lua, args, results))
        for note in notes:
            entry.add_note(note)
        entry.blocks = blocks
        entry.argnames = [a.name for a in f.args]
        entry.enums = [(a.name, ref_enum_name(a.ctype)) for a in f.args
                       if a.kind == "number" and not a.out and a.ctype not in NUMBER_NAMES]
        if f.ret[0] == "block":
            entry.makes = (f.ret[1], f.ret[2])
        return entry

    # The declarations of hand-written code.

    def add_hand(self, paths):
        decls = [d for path in paths for d in ref_read_hand(path)]
        section = self.section("Hand-written classes, tables and modules",
                               "Declared beside their code in the `/* lbind` blocks of the C++ sources.")
        for d in decls:
            if d.kind not in ("class", "table", "module"):
                continue
            if d.kind == "class" and d.name in self.classes:
                if d.base is not None:
                    fail(d.where, "class %s is in a module list, which gives its base" % d.name)
                continue
            if d.name in self.classes:
                fail(d.where, "%s is declared twice" % d.name)
            if d.kind == "class" and d.base is None:
                fail(d.where, "class %s is in no module list; give its base ('-' for none)" % d.name)
            if d.base not in (None, "-") and d.base not in self.classes:
                fail(d.where, "unknown base %s" % d.base)
            self.classes[d.name] = RefClass(d.name, d.kind, "" if d.base in (None, "-") else d.base, section)
            self.types.add(d.name)
        for d in decls:
            if d.kind == "const":
                # In groups headed by the comment right above a group's first constant, as in module lists.
                if d.description or not section["consts"]:
                    section["consts"].append(ref_const_group(d.description))
                section["consts"][-1]["bullets"].append(ref_bullet("%s = %s" % (d.name, d.base)))
                section["consts"][-1]["names"].append(d.name)
            elif d.kind == "values":
                self.values.append((d.where, d.name, d.base))
            elif d.kind == "fn":
                where, text, note = d.members[0]
                name, signature, (_, parts) = self.hand_signature(where, text, "%s")
                if name in self.functions and name not in self.fn_hand:
                    fail(where, "%s is generated: declare only what is written by hand" % name)
                self.fn_hand.pop(name, None)
                self.functions.setdefault(name, (section, []))[1].append(
                    ref_named(RefEntry("Functions", signature, note), parts))
            else:
                self.add_hand_members(self.classes[d.name], d)
        for rc in self.classes.values():
            for lua, (where, function) in sorted(rc.hand.items()):
                fail(where, "%s %s is written by hand (%s): declare it in a /* lbind block beside that function"
                     % (rc.name, "call" if lua == ".call" else lua, function))
        for name, (where, function) in sorted(self.fn_hand.items()):
            fail(where, "%s is written by hand (%s): declare it in a /* lbind block beside that function"
                 % (name, function))

    def add_hand_members(self, rc, d):
        rc.description = rc.description or d.description
        declared = {}
        for where, text, note in d.members:
            lua, entry = self.hand_member(rc, where, text)
            if note:
                entry.add_note(note)
            declared.setdefault(lua, []).append(entry)
        for lua, entries in declared.items():
            rc.set(lua, entries)
        # One new(ARGS) declares the other constructor forms that the class has written by hand, which
        # give the object to Lua.
        for form, call in (("new_local", "%s:new_local(" % rc.name), (".call", rc.name + "(")):
            if "new" in declared and form in rc.hand:
                rc.set(form, [RefEntry(e.group, e.signature.replace("%s:new(" % rc.name, call, 1).replace(
                    "-> new ", "-> ")) for e in declared["new"]])

    def hand_member(self, rc, where, text):
        """(Lua name, entry) of a member line of a /* lbind block."""
        words = text.split()
        owner = "obj" if rc.kind == "class" else rc.name
        if words[0] == "class" and len(words) == 2 and rc.kind != "class":
            # A class that the table holds, and no global.
            held = self.classes.get(words[1])
            if held is None or held.kind != "class":
                fail(where, "unknown class %s" % words[1])
            if held.table:
                fail(where, "class %s is held by %s already" % (words[1], held.table))
            held.table = rc.name
            return words[1], RefEntry("Classes", "%s.%s" % (rc.name, words[1]), "the class %s, which no global "
                                      "holds" % ref_link(held.shown(), "class:" + held.name))
        if words == ["delete"] and rc.kind == "class":
            return "delete", RefEntry("Methods", "obj:delete()", form=[])
        if words[0] == "const" and len(words) == 3:
            return words[1], RefEntry("Constants", "%s.%s = %s" % (rc.name, words[1], words[2]))
        if words[0] == "field":
            m = re.match(r"^field\s+(\w+)\s*:\s*(.+?)(\s+\(read-only\))?$", text)
            if not m:
                fail(where, "cannot read '%s'" % text)
            return m.group(1), RefEntry("Variables", "%s.%s: %s%s" % (
                owner, m.group(1), self.hand_type(where, m.group(2)), m.group(3) or ""))
        if rc.kind != "class":
            if words[0] == "static":
                fail(where, "the functions of a table or module are called with a dot: no 'static'")
            name, signature, (_, parts) = self.hand_signature(where, text, rc.name + ".%s")
            return name, ref_named(RefEntry("Functions", signature), parts)
        m = re.match(r"^new\((.*)\)\s*(?:->\s*(.+))?$", text)
        if m:
            results = self.hand_results(where, m.group(2)) if m.group(2) else [rc.name]
            return "new", RefEntry("Constructors", ref_signature(
                "%s:new" % rc.name, self.hand_args(where, m.group(1))[0], results))
        if words[0] == "static":
            name, signature, (_, parts) = self.hand_signature(
                where, text[len("static"):].strip(), rc.name + ":%s")
            return name, ref_named(RefEntry("Class functions", signature), parts)
        name, signature, (form, parts) = self.hand_signature(where, text, "obj:%s")
        return name, ref_named(RefEntry("Methods", signature, form=form, parts=parts), parts)

    def hand_signature(self, where, text, call):
        m = re.match(r"^([A-Za-z_]\w*)\((.*)\)\s*(?:->\s*(.+))?$", text)
        if not m:
            fail(where, "cannot read '%s'" % text)
        args, form = self.hand_args(where, m.group(2))
        results = self.hand_results(where, m.group(3))
        return m.group(1), ref_signature(call % m.group(1), args, results), (form, (call % m.group(1), args, results))

    def hand_type(self, where, text):
        name = " ".join(re.sub(r"^const\s+", "", text.strip()).rstrip("*& ").split())
        if name in NUMBER_NAMES:
            return "number"
        if not name or " " in name:
            fail(where, "cannot read the type '%s'" % text.strip())
        if name in REF_LUA_TYPES:
            return {"bool": "boolean", "cstr": "string", "luastring": "string", "rawfunction": "function"}.get(
                name, name)
        if name in self.types:
            return name
        fail(where, "unknown type %s" % name)

    def hand_args(self, where, text):
        args, form = [], []
        for part in split_top(text):
            if part == "...":
                args.append(part)
                form.append(RefArg("any", True, True))
                continue
            part, _, default = part.partition("=")
            m = re.match(r"^(.+?)\s+([A-Za-z_]\w*|\.\.\.)$", part.strip())
            if not m:
                fail(where, "cannot read the argument '%s'" % part.strip())
            kind = self.hand_type(where, m.group(1))
            arg = "%s %s" % (kind, m.group(2))
            args.append(arg + (" = " + ref_default(default) if default.strip() else ""))
            # An engine object may be nil where the engine takes none; a value (a point, a size) may not.
            value = kind in self.classes and not self.classes[kind].object
            form.append(RefArg(kind, bool(default.strip()) or m.group(2) == "...", m.group(2) == "...",
                               "object" if value else None))
        return args, form

    def hand_results(self, where, text):
        results = []
        for part in split_top(text or ""):
            m = re.match(r"^(new\s+)?(\S+)(?:\s+when\s+(.+)|\s+([A-Za-z_]\w*|\.\.\.))?$", part)
            if not m or (m.group(3) and not m.group(1)):
                fail(where, "cannot read the result '%s'" % part)
            results.append("%s%s%s" % ("new " if m.group(1) else "", self.hand_type(where, m.group(2)),
                                       " when " + m.group(3) if m.group(3) else
                                       " " + m.group(4) if m.group(4) else ""))
        return results

    # What the page says beyond each declaration.

    def bases(self, rc):
        chain, base = [], rc.base
        while base:
            chain.append(base)
            base = self.classes[base].base if base in self.classes else ""
        return chain

    def is_subclass(self, name, base):
        return name in self.classes and base in self.bases(self.classes[name])

    def hidden(self, rc):
        """The methods of rc's bases that a call on its objects does not reach: a class that has a name
        answers for it, and its own forms are all that the call tries. [(base, name, signature)]"""
        found = []
        for name in sorted(rc.members, key=lambda n: (n.lower(), n)):
            mine = [e.form for e in rc.members[name] if e.group == "Methods" and e.form is not None]
            if not mine:
                continue
            seen = set()
            for base in self.bases(rc):
                for e in self.classes[base].members.get(name, []) if base in self.classes else []:
                    if e.group != "Methods" or e.form is None or e.signature in seen:
                        continue
                    seen.add(e.signature)
                    counts = range(len([a for a in e.form if not a.optional]), len(e.form) + 1)
                    if e.form and e.form[-1].more:
                        counts = range(len(e.form) - 1, len(e.form) + max(len(f) for f in mine) + 1)
                    lost = {n: ref_lost_calls(mine, e.form, n, self.is_subclass) for n in counts}
                    if not any(lost.values()):
                        continue
                    calls = {n: ref_calls(e.form, n, mine, self.is_subclass) for n in counts}
                    whole = all(len(lost[n]) == len(calls[n]) for n in counts)
                    if whole or not e.parts:
                        found.append((base, name, e.signature, ""))
                        continue
                    # Only some of its calls are lost: those, with as many arguments as they give, and the
                    # values that go elsewhere when only some values of that count do.
                    call, args, results = e.parts
                    for n in counts:
                        if not lost[n]:
                            continue
                        note = ""
                        if len(lost[n]) < len(calls[n]):
                            note = ref_lost_values(e, calls[n], lost[n])
                        found.append((base, name, ref_signature(call, [a.split(" = ")[0] for a in args[:n]],
                                                                results), note))
        return found

    def finish(self):
        """The notes that join declarations: blocks and what makes them, arguments and their constants;
        the calls of a class that a table holds, through that table."""
        for rc in self.classes.values():
            for e in [e for es in rc.members.values() for e in es] if rc.table else []:
                if e.group in ("Constructors", "Class functions", "Constants") and re.match(
                        r"^%s[(:.]" % re.escape(rc.name), e.signature):
                    e.signature = "%s.%s" % (rc.table, e.signature)
        # Every constant by name (a class's as CLASS.NAME), in page order, with where the page lists it.
        consts = {}
        for i, s in enumerate(self.sections):
            for j, names in enumerate(group["names"] for group in s["consts"]):
                for n in names:
                    consts.setdefault(n, (len(consts), "consts:%d:%d" % (i, j)))
        for rc in sorted(self.classes.values(), key=lambda c: c.name):
            for member, es in rc.members.items():
                if any(e.group == "Constants" for e in es):
                    consts.setdefault("%s.%s" % (rc.name, member), (len(consts), "class:" + rc.name))
        enums, links = {}, {}
        for where, target, patterns in self.values:
            groups = []  # [[pattern], key]: the patterns whose constants one place of the page lists
            for p in patterns:
                first, _, last = p.partition("..")
                if last and first in consts and last in consts:
                    # A range: the constants from FIRST to LAST in the page's order.
                    matched = [n for n in consts if consts[first][0] <= consts[n][0] <= consts[last][0]]
                else:
                    matched = [n for n in consts if ("." in n) == ("." in p) and (
                        n.startswith(p[:-1]) if p.endswith("*") else n == p)]
                if not matched:
                    fail(where, "values %s: %s names no constant" % (target, p))
                key = consts[min(matched, key=lambda n: consts[n])][1]
                if groups and groups[-1][1] == key:
                    groups[-1][0].append(p)
                else:
                    groups.append([[p], key])
            text = ", ".join(ref_link(", ".join(ps), key) for ps, key in groups)
            if "(" not in target:
                enums[ref_enum_name(target)] = text
                continue
            for e, arg in self.values_entries(where, target):
                links.setdefault(id(e), []).append((arg, text))
        entries = [(rc, e) for rc in self.classes.values() for es in rc.members.values() for e in es]
        entries += [(None, e) for _, es in self.functions.values() for e in es]
        makers, takers = {}, {}
        for rc, e in entries:
            if e.makes:
                makers.setdefault(e.makes[0], []).append((rc, e))
            for arg, kind, count in e.blocks:
                takers.setdefault(kind, []).append((rc, e))
        for rc, e in entries:
            for arg, kind, count in e.blocks:
                made = makers.get(kind, [])
                note = "%s: a block of %s values%s, not a table (a single %s is a block of one); %s: how many " \
                       "of them, at most as many as it holds" % (arg, kind, ", as %s gives" % " or ".join(
                           ref_call_name(m, call) for m, call in made) if made else "", kind, count)
                # A call written out, where the block's maker says how many it holds (self->COUNT()).
                size = re.match(r"^self->(\w+)\(\)$", made[0][1].makes[1]) if made and made[0][0] else None
                if size:
                    last = max(e.argnames.index(arg), e.argnames.index(count)) + 1
                    passed = ["list:%s()" % ref_call_name(None, made[0][1]).strip("`") if a == arg else
                              "list:%s()" % size.group(1) if a == count else "..." for a in e.argnames[:last]]
                    note += ": `%s(%s%s)`, where `list` is the %s" % (
                        e.signature.split("(")[0], ", ".join(passed), ", ..." if last < len(e.argnames) else "",
                        made[0][0].name)
                e.add_note(note)
            if e.makes:
                users = takers.get(e.makes[0], [])
                count = " (%s of them)" % re.sub(r"self->(\w+)\(\)", r"\1()", e.makes[1]) if e.makes[1] != "1" else ""
                e.add_note("a block of %s values%s, which only a function that takes a block reads%s" % (
                    e.makes[0], count, ": " + ", ".join(ref_call_name(u, call) for u, call in users) if users else ""))
            linked = links.get(id(e), [])
            for arg, enum in e.enums:
                if enum in enums and arg not in [a for a, _ in linked]:
                    e.add_note("%s: one of %s" % (arg, enums[enum]))
            for arg, text in linked:
                e.add_note("%s: one of %s" % (arg, text))

    def values_entries(self, where, target):
        """The entries of a member or function that a values line names as CLASS:MEMBER(ARG) (or
        CLASS.MEMBER(ARG); MEMBER * for every member of the class that takes ARG) or FUNCTION(ARG), each
        with the argument: [(entry, argument)]."""
        m = re.match(r"^(?:([\w.]+?)[:.])?(\w+|\*)\((\w+)\)$", target)
        if not m:
            fail(where, "cannot read '%s'; values lines name TYPE, CLASS:MEMBER(ARGUMENT) or FUNCTION(ARGUMENT)"
                 % target)
        cls, name, arg = m.groups()
        if cls is not None and cls not in self.classes:
            fail(where, "values %s: no class %s" % (target, cls))
        if cls is None:
            entries = self.functions.get(name, (None, []))[1]
        elif name == "*":
            entries = [e for es in self.classes[cls].members.values() for e in es]
        else:
            entries = self.classes[cls].members.get(name, [])
        found = [(e, arg) for e in entries if arg in e.argnames]
        if not found:
            fail(where, "values %s: %s takes no argument %s" % (target, name, arg))
        return found

    # The page.

    @staticmethod
    def anchor(name):
        return re.sub(r"[^a-z0-9_ -]", "", name.lower()).replace(" ", "-")

    def render(self, command):
        self.finish()
        out = ["# The Lua API reference", "",
               "Written by `bindings/lbindgen.py` from the bindings' declarations (`bindings/*/*.list`, "
               "`bindings/*/*.lbind`) and from the `/* lbind` blocks beside the hand-written functions; do not "
               "edit it. After a change to a declaration, write it again with", "",
               "    " + command, "",
               "How to read it:", "",
               "- `LKSprite:create(string file) -> LKSprite`: a class function, called on the class table with a "
               "colon. `obj:setPosition(number x, number y)`: a method, called on an object of the class or of "
               "a class derived from it. `obj.x: number`: a variable of the object. "
               "`LKTableView.kTableViewScroll = 0`: a constant. `LKPoint(number x, number y)`, "
               "`LKPoint:new(...)`, `LKPoint:new_local(...)`: constructors. `json.encode(any value)`: a "
               "function of a table or module, called with a dot. A class that a table holds, and no global, is "
               "called through the table, as `boneKit.LKDBNode(node)`.",
               "- Types are Lua's: `number`, `string`, `boolean`, `function`, `table`, `userdata`, `any` (any "
               "value); a class name stands for an object of that class or of one derived from it. An argument "
               "`= value` may be left out; an object argument may be nil where the engine takes none. An "
               "argument whose numbers are named constants says which, with a link to them.",
               "- `LKPoint[]`: a block of points, which a function such as `LKPointArray`'s `fetchPoints()` "
               "gives; a Lua table is not one. The entry says where to get it and how to pass its count.",
               "- A result `-> T` is nil when there is none. `-> new T`: the script holds a reference of its own "
               "on the object and gives it back with `release()`; `-> new T when CONDITION`: only when the "
               "condition holds, otherwise as any other object. Any other object lives until the end of the "
               "frame unless something keeps it: see \"Keeping an object past its frame\" in "
               "[the guide](writing-a-game.md).",
               "- A result with a name is a value that the call gives back through an argument of the native "
               "function, as `obj:getPosition() -> number x, number y`. A `0` among the arguments holds the "
               "place of such a value where the call still needs one passed in: any number does.",
               "- A class has the functions of its base classes too; they are listed under the base. But once a "
               "class on the way declares a method of a name, a call of that name on its objects (and on those "
               "of the classes derived from it) tries that class's forms only, and the first whose checks the "
               "values pass runs (a number passes where a string is declared; nil where a string, a boolean or "
               "an object that may be nil is): its \"Hidden here\" list gives the base forms lost, or the calls of them that "
               "are (\"with nil for ...\"), which the base's table still reaches, as "
               "`LKNode.setPosition(obj, 10, 20)`.",
               ""]
        classes = sorted(self.classes.values(), key=lambda c: (c.name.lower(), c.name))
        out.append("Contents:")
        out.append("")
        shown = []
        for i, s in enumerate(self.sections):
            mine = [rc for rc in classes if rc.section is s]
            fns = sorted((n, es) for n, (sec, es) in self.functions.items() if sec is s and es)
            if not mine and not fns and not s["consts"]:
                continue
            shown.append((i, s, mine, fns))
            out.append("- %s%s%s" % (
                ref_link(s["title"], "section:%d" % i), " (module `%s`)" % s["module"]
                if s["module"] and s["title"] != "Module " + s["module"] else "",
                ": " + ", ".join(ref_link(rc.shown(), "class:" + rc.name) for rc in mine) if mine else ""))
        headings = []  # (key, title) in page order

        def heading(level, title, key):
            headings.append((key, title))
            out.extend(["", "#" * level + " " + title, ""])

        for i, s, mine, fns in shown:
            heading(2, s["title"], "section:%d" % i)
            out.append(s["note"])
            if fns:
                bullets = [e.bullet() for n, es in fns for e in es]
                out += ["", "Global functions:", ""] + ["- " + b for i, b in enumerate(bullets) if b not in bullets[:i]]
            for j, group in enumerate(s["consts"]):
                title = group["title"]
                heading(4, "Constants: %s" % title.rstrip(".") if title else "Constants", "consts:%d:%d" % (i, j))
                out += [line for paragraph in group["text"] for line in (paragraph, "")]
                out += ["- " + b for b in group["bullets"]]
            # Types that no module makes a class of: scripts get their values and pass them on.
            bare = sorted(t for t in s["types"] if t not in self.classes)
            if bare:
                out += ["", "Types with no functions of their own, whose values scripts get and pass on: %s." %
                        ", ".join("`%s`" % t for t in bare)]
            for rc in mine:
                heading(3, rc.shown(), "class:" + rc.name)
                out += self.render_class(rc)
        # Anchors as the page's renderer makes them: a repeated one gets -1, -2 ... behind it.
        anchors, taken = {}, {}
        for key, title in headings:
            a = base = self.anchor(title)
            while a in taken:
                taken[base] = taken.get(base, 0) + 1
                a = "%s-%d" % (base, taken[base])
            taken.setdefault(a, 0)
            anchors[key] = a
        text = "\n".join(out) + "\n"
        return re.sub(REF_LINK % "([^\x00]*)", lambda m: anchors[m.group(1)], text)

    def render_class(self, rc):
        out = []
        facts = []
        if rc.kind == "module":
            facts.append('A module: `require("%s")` gives it.' % rc.name)
        elif rc.kind == "table":
            facts.append("A global table.")
        chain = self.bases(rc)
        if chain:
            facts.append("Base classes: %s." % ", ".join(
                ref_link(self.classes[b].shown(), "class:" + b) if b in self.classes else "`%s`" % b
                for b in chain))
        if rc.table:
            facts.append("Held by the table %s, not by a global: scripts reach it as `%s`." % (
                ref_link(rc.table, "class:" + rc.table), rc.shown()))
        if facts:
            out += [" ".join(facts), ""]
        if rc.description:
            out += [" ".join(rc.description), ""]
        groups = {}
        for name in sorted(rc.members, key=lambda n: (n.lstrip(".").lower(), n)):
            for e in rc.members[name]:
                # A form declared twice (two natives that Lua calls alike) is one line.
                if e.bullet() not in groups.setdefault(e.group, []):
                    groups[e.group].append(e.bullet())
        if not groups and rc.kind == "class":
            out.append("No functions of its own.")
        for group in REF_GROUPS:
            if group in groups:
                out += ["%s:" % group, ""] + ["- " + b for b in groups[group]] + [""]
        hidden = self.hidden(rc)
        if hidden:
            base, name, _, _ = hidden[0]
            out += ["Hidden here: on objects of this class and of the classes derived from it, a call of these "
                    "names tries this class's forms only; the base's table still reaches a base's form, as "
                    "`%s.%s(obj, ...)`." % (self.classes[base].shown(), name), ""]
            out += ["- %s's `%s`%s" % (ref_link(self.classes[base].shown(), "class:" + base),
                                       signature.replace("obj:", "", 1),
                                       ": " + note if note else "")
                    for base, name, signature, note in hidden] + [""]
        while out and out[-1] == "":
            out.pop()
        return out


def reference_main(argv):
    p = argparse.ArgumentParser(description="Writes the Lua API reference page.")
    p.add_argument("--reference", required=True, help="the page to write")
    p.add_argument("--command", default="cmake --build build --target lua_api_reference",
                   help="the command that the page names for writing it again")
    p.add_argument("--reference-module", nargs="+", action="append", default=[], metavar="ITEM",
                   help="a module: its name, its module list and its .lbind files")
    p.add_argument("--module-title", nargs=2, action="append", default=[], metavar=("MODULE", "TITLE"),
                   help="the heading of a module's part of the page")
    p.add_argument("--hand", nargs="*", default=[], help="C++ files that may hold /* lbind blocks")
    args = p.parse_args(argv)
    ref = Reference()
    ref.titles = dict(args.module_title)
    for module in args.reference_module:
        if len(module) < 2:
            p.error("--reference-module takes a name, a module list and the .lbind files")
        ref.add_module(module[0], module[1], module[2:])
    ref.add_hand(args.hand)
    os.makedirs(os.path.dirname(os.path.abspath(args.reference)), exist_ok=True)
    write_if_changed(args.reference, ref.render(args.command))

def main():
    if "--reference" in sys.argv[1:]:
        return reference_main(sys.argv[1:])
    p = argparse.ArgumentParser()
    p.add_argument("--module", required=True)
    p.add_argument("--list", required=True)
    p.add_argument("--chunk", required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--include", action="append", default=[], help="a header the generated files include")
    p.add_argument("files", nargs="+")
    args = p.parse_args()
    mod = ModuleList(args.list)
    units = [Unit(f, mod) for f in args.files]
    seen = {}
    for u in units:
        for key in list(u.members) + list(u.functions):
            if key in seen:
                fail(u.path, "%s is declared in %s too" % (key, seen[key]))
            seen[key] = u.path
    os.makedirs(args.out, exist_ok=True)
    w = Writer(mod, args.module)
    w.includes = args.include
    header = "lbind_%s_types.h" % args.module
    w.write_types(os.path.join(args.out, header))
    for u in units:
        w.write_unit(u, os.path.join(args.out, "lbind_%s_%s.cpp" % (args.module, u.name)), header)
    w.write_open(units, os.path.join(args.out, "lbind_%s_open.cpp" % args.module), header, open(args.chunk).read())


if __name__ == "__main__":
    main()
