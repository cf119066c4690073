#!/usr/bin/env python3
"""Runs CheckIncludes.py on a small tree of sources that each compile only inside a batch, and on the
same sources with their includes mended, and checks what it reports."""

import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "CheckIncludes.py")

HEADERS = {
    "engine/base/Thing.h": """#pragma once
namespace lark {
class Thing {
public:
    int size() const { return 1; }
    static Thing* create();
};
}
""",
    "engine/base/ThingFwd.h": """#pragma once
namespace lark { class Thing; }
""",
    # The project's GL header, which the suggestion for a GL name follows.
    "engine/base/Gl.h": """#pragma once
#include <GLES2/gl2.h>
""",
}

# Each case: a source whose include lines are given twice (as a batch would hide it, and mended),
# its body, and the report expected from the first.
CASES = [
    ("engine/a/Mod.cpp", "", "#include <cmath>\n",
     "double wrap(double x) { return std::fmod(x, 360.0); }\n",
     "engine/a/Mod.cpp:1: uses std::fmod, which nothing it includes declares: include <cmath>"),
    ("engine/a/Whole.cpp", '#include "base/ThingFwd.h"\n', '#include "base/Thing.h"\n',
     "int count() { return lark::Thing::create()->size(); }\n",
     'engine/a/Whole.cpp:1: uses the whole of Thing, which only "base/Thing.h" defines'),
    ("engine/a/Gl.cpp", "", "#include <GLES2/gl2.h>\n",
     "void clearAll() { glClear(GL_COLOR_BUFFER_BIT); }\n",
     "engine/a/Gl.cpp:1: uses glClear, which nothing it includes declares: include <GLES2/gl2.h>"),
    ("engine/a/Space.cpp", '#include "base/Thing.h"\n', '#include "base/Thing.h"\nusing namespace lark;\n',
     "Thing* made() { return Thing::create(); }\n",
     "engine/a/Space.cpp:1: uses Thing of namespace lark unqualified"),
]


def run(root):
    done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True, timeout=60)
    return done.returncode, done.stdout + done.stderr


def write(root, files):
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)


def main():
    failures = []
    for mended in (False, True):
        with tempfile.TemporaryDirectory() as root:
            files = dict(HEADERS)
            for rel, hidden, fixed, body, _ in CASES:
                includes = fixed if mended else hidden
                files[rel] = includes + body
            write(root, files)
            code, out = run(root)
            if mended:
                if code != 0:
                    failures.append("mended sources were reported:\n" + out)
                continue
            if code == 0:
                failures.append("sources that need their batch were not reported")
            for rel, hidden, _, _, expected in CASES:
                line = hidden.count("\n") + 1
                want = expected.replace(rel + ":1:", "%s:%d:" % (rel, line))
                if not any(l.startswith(want) for l in out.splitlines()):
                    failures.append("expected a line starting %r in:\n%s" % (want, out))
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
