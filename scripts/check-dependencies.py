#!/usr/bin/python3
"""Every program and Python module that the tests, the scripts and the benchmarks use comes from a
Debian package that the script which runs them installs.

A machine where the tool was developed has every package of every list, and more: there a test
that needs a package no list names passes, and a fresh machine fails. This finds such a package
before a fresh machine does. For each entry point (./test, ./run, ./benchmark, each script of
scripts/ and bench/) it takes the packages its `ensure_packages` calls install, with everything they
depend on (what apt-get installs without recommended packages) and what every Debian system has
(the essential and required packages); then for each file that the entry point runs:

- the programs it starts (shell scripts: the words in a command's place, here documents that are
  scripts, `bash -c` and `trap` strings; C++: a literal program name given to a call that starts
  or finds a program) are looked up on a fresh machine's PATH and `dpkg -S` names their package;
- the Python modules it imports (Python files, `python3 -c` and here documents fed to python3) are
  imported by Debian's python3 in isolated mode, and the file of every module that this loads,
  whatever imported it, is given to `dpkg -S` the same way; so is each GObject typelib that
  `gi.require_version` asks for.

Each package found must be among the entry point's own. An entry point whose packages are not all
installed here is left out (and said so): its files cannot be looked at as it runs them.

    scripts/check-dependencies.py [-v]   (-v lists each program and module with its package)
"""

import ast
import os
import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
# A fresh machine's PATH for root, without /usr/local: nothing there comes from a package.
FRESH_PATH = "/usr/sbin:/usr/bin:/sbin:/bin"
PYTHON = "/usr/bin/python3"
VERBOSE = "-v" in sys.argv[1:]

# Entry points that install what they need, and where the files they run live.
SHELL_GLOBS = ["run", "test", "benchmark", ".ci/run", "scripts/*.sh", "bench/*.sh", "tests/*.sh"]
PYTHON_GLOBS = ["scripts/*.py", "bench/*.py", "tests/*.py"]
# C++ programs run by the test suite (built by ./test) and by the benchmarks (./benchmark).
CXX_OWNERS = {"tests": "test", "bench": "benchmark"}

BUILTINS = set("""
    . : [ [[ ]] alias bg bind break builtin caller case cd command compgen complete compopt
    continue declare dirs disown do done echo elif else enable esac eval exec exit export false fc
    fg fi for function getopts hash help history if in jobs kill let local logout mapfile popd
    printf pushd pwd read readarray readonly return select set shift shopt source suspend test
    then time times trap true type typeset ulimit umask unalias unset until wait while { } !
""".split())
REDIRECTIONS = {"<", ">", ">>", "&>", "<&", ">&", "<<<"}
KEYWORDS_BEFORE_COMMAND = {"then", "do", "else", "elif", "if", "while", "until", "!", "{", "time"}
# Wrappers run the command that follows their own options: (options that take a value, number of
# positional words before the command).
WRAPPERS = {
    "env": ({"-u", "--unset", "-C", "--chdir", "-S"}, 0),
    "timeout": ({"-k", "--kill-after", "-s", "--signal"}, 1),
    "taskset": (set(), 1),
    "nice": ({"-n", "--adjustment"}, 0),
    "nohup": (set(), 0),
    "setsid": (set(), 0),
    "xvfb-run": ({"-n", "--server-num", "-s", "--server-args", "-e", "--error-file", "-f",
                  "--auth-file", "-p", "--xauth-protocol", "-w", "--wait"}, 0),
    "dbus-run-session": ({"--config-file", "--dbus-daemon"}, 0),
    "chroot": ({"--userspec", "--groups"}, 1),
    "nsenter": ({"-t", "--target"}, 0),
    "unshare": (set(), 0),
    "xargs": ({"-a", "-d", "-E", "-I", "-L", "-n", "-P", "-s"}, 0),
    "sudo": ({"-u", "-g"}, 0),
    "exec": (set(), 0),
    "command": (set(), 0),
    "stdbuf": (set(), 0),
    "flock": (set(), 1),
    "strace": ({"-e", "-o", "-p", "-s", "-E", "-u"}, 0),
    "valgrind": (set(), 0),
}
# Programs whose arguments are shell command lines.
SHELL_STRING_PROGRAMS = {"bash", "sh", "su", "hyperfine"}
# The tool's own programs, installed by its package.
OWN_PROGRAMS = {"taven9", "taven9-cli", "taven9-sim"}
# C++ calls whose first argument names a program.
CXX_PROGRAM_CALL = re.compile(
    r"^(start|run|exec|execute|spawn)([A-Z_]\w*)?$|(Program|Executable|Peer|Tool)$")
CXX_WRAPPERS = {"QStringLiteral", "QLatin1String", "QString", "fromLatin1", "fromUtf8", "u"}


class Problems:
    def __init__(self):
        self.items = []

    def add(self, where, text):
        self.items.append(f"{where}: {text}")


problems = Problems()


def rel(path):
    return str(Path(path).relative_to(ROOT))


# ---------------------------------------------------------------------------------------------
# Shell


def tokenize(text, line=1):
    """Shell words and operators with their line numbers: (kind, text, line, subs, shape), kind
    "word" or "op". For a word, text is the word without its quotes, or None where a part of it is
    expanded at run time; shape is the word with each expansion as "*"; subs are the command
    substitutions inside it, each (text, line)."""
    tokens = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == "\n":
            tokens.append(("op", "\n", line, [], ""))
            line += 1
            i += 1
            continue
        if c in " \t":
            i += 1
            continue
        if c == "\\" and i + 1 < n and text[i + 1] == "\n":
            line += 1
            i += 2
            continue
        if c == "#":
            while i < n and text[i] != "\n":
                i += 1
            continue
        if text.startswith("((", i):
            # arithmetic: no commands in it
            j = text.find("))", i)
            j = n if j < 0 else j + 2
            line += text.count("\n", i, j)
            i = j
            continue
        for op in ("&&", "||", ";;", "|&", ";&", "<<<", ">>", "&>", "<&", ">&", "<(", ">("):
            if text.startswith(op, i):
                tokens.append(("op", op, line, [], ""))
                i += len(op)
                break
        else:
            if c in ";&|()<>":
                tokens.append(("op", c, line, [], ""))
                i += 1
                continue
            start_line = line
            value, shape, dynamic, subs = [], [], False, []

            def expansion(at):
                """Skips the expansion at text[at]; the index after it."""
                nonlocal line, dynamic
                dynamic = True
                shape.append("*")
                if text.startswith("$((", at):
                    inner, at = balanced(text, at + 1)
                    line += inner.count("\n")
                    return at
                if text.startswith("$(", at):
                    inner, at = balanced(text, at + 1)
                    subs.append((inner, line))
                    line += inner.count("\n")
                    return at
                if text.startswith("${", at):
                    j = text.find("}", at)
                    return n if j < 0 else j + 1
                if text[at] == "`":
                    j = text.find("`", at + 1)
                    j = n if j < 0 else j
                    subs.append((text[at + 1:j], line))
                    return j + 1
                at += 1
                while at < n and (text[at].isalnum() or text[at] == "_"):
                    at += 1
                if at < n and text[at - 1] == "$" and text[at] in "@*#?$!-0123456789":
                    at += 1
                return at

            while i < n:
                c = text[i]
                if c == "(" and "".join(value).endswith("="):
                    # an array: name=(words ...)
                    inner, i = balanced(text, i)
                    line += inner.count("\n")
                    dynamic = True
                    continue
                if c in " \t\n;&|()<>":
                    break
                if c == "\\" and i + 1 < n:
                    if text[i + 1] == "\n":
                        line += 1
                    else:
                        value.append(text[i + 1])
                        shape.append(text[i + 1])
                    i += 2
                elif c == "'":
                    j = text.find("'", i + 1)
                    j = n if j < 0 else j
                    value.append(text[i + 1:j])
                    shape.append(text[i + 1:j])
                    line += text.count("\n", i, j)
                    i = j + 1
                elif c == '"':
                    i += 1
                    while i < n and text[i] != '"':
                        if text[i] == "\\" and i + 1 < n:
                            value.append(text[i + 1])
                            shape.append(text[i + 1])
                            i += 2
                        elif text[i] in "$`" and i + 1 < n and text[i + 1] not in ' "':
                            i = expansion(i)
                        else:
                            if text[i] == "\n":
                                line += 1
                            value.append(text[i])
                            shape.append(text[i])
                            i += 1
                    i += 1
                elif c in "$`" and i + 1 < n and text[i + 1] not in " \t\n":
                    i = expansion(i)
                else:
                    value.append(c)
                    shape.append(c)
                    i += 1
            tokens.append(("word", None if dynamic else "".join(value), start_line, subs,
                           "".join(shape)))
    return tokens


def balanced(text, i):
    """The text inside the parentheses that open at text[i], and the index after them."""
    depth, j, quote = 0, i, None
    while j < len(text):
        c = text[j]
        if quote:
            if c == "\\" and quote == '"':
                j += 1
            elif c == quote:
                quote = None
        elif c in "'\"":
            quote = c
        elif c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
            if depth == 0:
                return text[i + 1:j], j + 1
        j += 1
    return text[i + 1:], len(text)


HEREDOC = re.compile(r"<<(-?)\s*(['\"]?)([A-Za-z_][A-Za-z0-9_]*)\2")


def split_heredocs(text):
    """The text with its here documents blanked (lines kept), and the documents: (kind, body,
    first line), kind "shell" for a script, "python" for python3's input, None otherwise."""
    lines = text.split("\n")
    out, docs, k = [], [], 0
    while k < len(lines):
        line = lines[k]
        out.append(line)
        k += 1
        for match in HEREDOC.finditer(line):
            if line[max(match.start() - 1, 0)] == "<" and match.start() > 0:
                continue  # <<< is a here string
            tag, strip = match.group(3), match.group(1) == "-"
            body, first = [], k + 1
            while k < len(lines) and (lines[k].strip() if strip else lines[k]) != tag:
                body.append(lines[k])
                out.append("")
                k += 1
            out.append("")
            k += 1
            before = line[:match.start()]
            if re.search(r"(^|[\s/])python3\b", before) or re.search(r">\s*\S*\.py\b", line):
                kind = "python"
            elif re.search(r"(^|[\s/])(ba)?sh\b", before) or re.search(r">\s*\S*\.sh\b", line):
                kind = "shell"
            else:
                kind = None
            docs.append((kind, "\n".join(body), first))
    return "\n".join(out), docs


def shell_functions(text):
    return set(re.findall(r"^\s*(?:function\s+)?([A-Za-z_][A-Za-z0-9_-]*)\s*\(\)\s*\{?", text,
                          re.M))


class ShellUse:
    """What one shell text runs: programs (name, line) and Python sources (text, line)."""

    def __init__(self, functions):
        self.functions = functions
        self.programs = []
        self.python = []
        self.words = []  # every word, expansions as "*": what it names of ours
        self.optional = set()

    def parse(self, text, line=1):
        body, docs = split_heredocs(text)
        for kind, doc, first in docs:
            if kind == "shell":
                self.parse(doc, line + first - 1)
            elif kind == "python":
                self.python.append((doc, line + first - 1))
        self.commands(tokenize(body, line))

    def commands(self, tokens):
        at_command, in_case, pattern, skip_to_end = True, False, False, False
        wrapper = None  # (options with values, positionals left)
        i = 0
        while i < len(tokens):
            kind, word, line, subs, shape = tokens[i]
            if kind == "word":
                self.words.append(shape)
            for inner, inner_line in subs:
                self.parse(inner, inner_line)
            i += 1
            if kind == "op":
                if word in REDIRECTIONS:
                    i += 1  # the redirection's target
                    if i <= len(tokens):
                        for inner, inner_line in tokens[i - 1][3]:
                            self.parse(inner, inner_line)
                    continue
                if word in ("<(", ">("):
                    at_command = True
                    continue
                if word == ";;" or word == ";&":
                    pattern = in_case
                at_command, wrapper, skip_to_end = True, None, False
                if word == ")" and pattern:
                    pattern = False
                continue
            if pattern or skip_to_end:
                continue
            if word and word.isdigit() and i < len(tokens) and tokens[i][1] in REDIRECTIONS:
                continue  # the file descriptor of a redirection: 2>/dev/null
            if at_command and wrapper is None and re.match(
                    r"^[A-Za-z_][A-Za-z0-9_]*(\[[^]]*\])?\+?=", shape):
                continue  # an assignment before the command
            if word is None:
                # expanded at run time: a program of ours ("$bin/taven9") or a variable's
                at_command, wrapper = False, None
                continue
            if wrapper is not None:
                takes_value, positionals = wrapper
                if word == "--":
                    continue
                if word.startswith("-") and word != "-":
                    if word.split("=")[0] in takes_value and "=" not in word:
                        i += 1
                    continue
                if re.match(r"^[A-Za-z_][A-Za-z0-9_]*=", word):
                    continue
                if positionals > 0:
                    wrapper = (takes_value, positionals - 1)
                    continue
                wrapper = None
                at_command = True
            if not at_command:
                continue
            if word == "case":
                in_case, skip_to_end = True, False
                # the word and "in"
                while i < len(tokens) and tokens[i][1] != "in":
                    i += 1
                i += 1
                pattern = True
                continue
            if word == "esac":
                in_case = pattern = False
                continue
            if word in ("for", "select"):
                while i < len(tokens) and tokens[i][1] not in ("\n", ";"):
                    i += 1
                continue
            if word in KEYWORDS_BEFORE_COMMAND:
                continue
            if re.match(r"^[A-Za-z_][A-Za-z0-9_]*(\[[^]]*\])?\+?=", word):
                continue  # an assignment before the command
            if word in ("done", "fi", "}"):
                at_command = False
                continue
            if word == "trap":
                # trap 'commands' SIGNALS...
                if (i < len(tokens) and tokens[i][0] == "word" and tokens[i][1]
                        and not tokens[i][1].startswith("-")):
                    self.parse(tokens[i][1], tokens[i][2])
                at_command, skip_to_end = False, True
                continue
            if word in BUILTINS or word in self.functions:
                if word in ("exec", "command", "builtin"):
                    if word == "command" and i < len(tokens) and tokens[i][1] == "-v":
                        # a look for a program that is used only where it is found
                        if i + 1 < len(tokens) and tokens[i + 1][1]:
                            self.optional.add(tokens[i + 1][1])
                        at_command, skip_to_end = False, True
                    continue
                at_command = False
                continue
            if ("/" in word and not word.startswith("/")) or word in OWN_PROGRAMS or \
                    word.startswith("_"):
                # ours, by a relative path or by name, or a function (bash-completion's)
                at_command = False
                continue
            self.programs.append((word, line))
            name = os.path.basename(word)
            at_command = False
            if name in WRAPPERS:
                wrapper = WRAPPERS[name]
            elif name in SHELL_STRING_PROGRAMS:
                self.shell_strings(tokens, i, name)
            elif name in ("python3", "python3.11") and i + 1 < len(tokens):
                if tokens[i][1] == "-c" and tokens[i + 1][0] == "word" and tokens[i + 1][1]:
                    self.python.append((tokens[i + 1][1], tokens[i + 1][2]))

    def shell_strings(self, tokens, i, name):
        """The command lines that bash -c, su -c and hyperfine take as arguments."""
        while i < len(tokens) and tokens[i][0] == "word":
            word = tokens[i][1]
            if name == "hyperfine":
                if word and " " in word and not word.startswith("-"):
                    self.parse(word, tokens[i][2])
            elif word == "-c" and i + 1 < len(tokens) and tokens[i + 1][1]:
                self.parse(tokens[i + 1][1], tokens[i + 1][2])
                return
            i += 1


# ---------------------------------------------------------------------------------------------
# C++


def cxx_programs(text):
    """Literal program names given to calls that start or look for a program."""
    found = []
    code = re.sub(r"//[^\n]*", lambda m: " " * len(m.group(0)), text)
    for match in re.finditer(r'"((?:[^"\\\n]|\\.)*)"', code):
        literal = match.group(1)
        if (not re.fullmatch(r"/?[A-Za-z0-9_.+/-]+", literal) or literal.endswith("/")
                or literal in OWN_PROGRAMS):
            continue
        j = match.start() - 1
        # Through the wrappers of a literal: QStringLiteral("x"), QLatin1String("x"), ...
        while True:
            while j >= 0 and code[j] in " \t\n":
                j -= 1
            if j < 0 or code[j] not in "({,":
                break
            opener = code[j]
            k = j - 1
            while k >= 0 and code[k] in " \t\n":
                k -= 1
            end = k + 1
            while k >= 0 and (code[k].isalnum() or code[k] in "_:"):
                k -= 1
            callee = code[k + 1:end].split("::")[-1]
            if opener == "(" and callee in CXX_WRAPPERS:
                j = k
                continue
            # for (const char *tool : {"mbpoll", ...}): a range named after programs
            if opener in "{," :
                start = code.rfind("for", 0, j)
                head = code[start:j] if start >= 0 and j - start < 200 else ""
                if re.search(r"\b\w*(tool|peer|program)\w*\s*:\s*\{[^}]*$", head, re.I):
                    found.append((literal, code.count("\n", 0, match.start()) + 1))
                break
            if opener == "(" and CXX_PROGRAM_CALL.search(callee):
                found.append((literal, code.count("\n", 0, match.start()) + 1))
            break
    return found


# ---------------------------------------------------------------------------------------------
# Python


def python_imports(source, where):
    """Modules a Python text imports, and the typelibs it asks gi for."""
    try:
        tree = ast.parse(source)
    except SyntaxError as error:
        problems.add(where, f"cannot read it as Python: {error}")
        return [], []
    modules, typelibs = [], []
    for node in ast.walk(tree):
        if isinstance(node, ast.Import):
            modules += [alias.name for alias in node.names]
        elif isinstance(node, ast.ImportFrom) and node.level == 0 and node.module:
            modules.append(node.module)
            modules += [f"{node.module}.{alias.name}" for alias in node.names]
        elif (isinstance(node, ast.Call) and isinstance(node.func, ast.Attribute)
              and node.func.attr == "require_version" and len(node.args) == 2
              and all(isinstance(a, ast.Constant) for a in node.args)):
            typelibs.append(f"{node.args[0].value}-{node.args[1].value}")
    return modules, typelibs


LOADER = r"""
import importlib, json, sys
wanted, typelibs = json.loads(sys.argv[1]), json.loads(sys.argv[2])
failed, files = {}, set()
# What the interpreter loads before a line of the file runs (site's .pth hooks of whatever is
# installed here) is no import of the file's.
at_start = set(sys.modules)
for name in wanted:
    try:
        importlib.import_module(name)
    except ImportError as error:
        # from package import name: a name, not a module, is no failure
        parent = name.rpartition(".")[0]
        if parent and parent in sys.modules and not isinstance(error, ModuleNotFoundError):
            continue
        if parent and parent in sys.modules and error.name == name:
            continue
        failed[name] = str(error)
    except Exception as error:
        failed[name] = repr(error)
for name, module in list(sys.modules.items()):
    path = getattr(module, "__file__", None)
    if name not in at_start and isinstance(path, str) and path.startswith("/"):
        files.add(path)
if typelibs:
    try:
        import gi
        gi.require_version("GIRepository", "2.0")
        from gi.repository import GIRepository
        repository = GIRepository.Repository.get_default()
        for typelib in typelibs:
            namespace, version = typelib.split("-", 1)
            try:
                repository.require(namespace, version, 0)
                files.add(repository.get_typelib_path(namespace))
            except Exception as error:
                failed["typelib " + typelib] = str(error)
    except Exception as error:
        failed["gi"] = str(error)
print(json.dumps({"failed": failed, "files": sorted(files)}))
"""


def load_modules(modules, typelibs):
    import json
    run = subprocess.run([PYTHON, "-I", "-c", LOADER, json.dumps(modules), json.dumps(typelibs)],
                         capture_output=True, text=True, env={"PATH": FRESH_PATH},
                         cwd="/", timeout=120)
    if run.returncode != 0:
        return {"python3": run.stderr.strip().splitlines()[-1:]}, []
    result = json.loads(run.stdout)
    return result["failed"], result["files"]


# ---------------------------------------------------------------------------------------------
# Packages


def sh(*command):
    return subprocess.run(command, capture_output=True, text=True,
                          env={"PATH": FRESH_PATH, "LC_ALL": "C"}).stdout


def setup_lists():
    """The package lists of scripts/setup.sh, by name."""
    out = subprocess.run(["bash", "-c", '. scripts/setup.sh; for v in $(compgen -v | grep '
                          '"_PACKAGES$"); do eval "echo $v \\${$v[*]}"; done'],
                         capture_output=True, text=True, cwd=ROOT,
                         env={"PATH": FRESH_PATH}).stdout
    lists = {}
    for line in out.splitlines():
        name, *packages = line.split()
        lists[name] = packages
    return lists


def installed_packages():
    out = sh("dpkg-query", "-W", "-f", "${Package}\t${Status}\t${Essential}\t${Priority}\n")
    installed, base = set(), set()
    for line in out.splitlines():
        package, status, essential, priority = (line.split("\t") + ["", "", ""])[:4]
        if status.endswith(" installed"):
            installed.add(package)
            if essential == "yes" or priority == "required":
                base.add(package)
    # debootstrap's minimal system is the required packages and apt.
    base.add("apt")
    return installed, base


installed_relations = None


def closure(packages):
    """The packages with all they depend on, as apt-get installs them without recommendations:
    from what dpkg knows of the installed ones (all of them are, or nothing is checked)."""
    global installed_relations
    if installed_relations is None:
        out = sh("dpkg-query", "-W", "-f",
                 "${Package}\t${Status}\t${Provides}\t${Depends}, ${Pre-Depends}\n")
        depends, providers = {}, {}
        for line in out.splitlines():
            package, status, provides, relations = (line.split("\t") + ["", "", ""])[:4]
            if not status.endswith(" installed"):
                continue
            depends[package] = relations
            providers.setdefault(package, set()).add(package)
            for provided in provides.split(","):
                name = provided.strip().split(" ")[0].split(":")[0]
                if name:
                    providers.setdefault(name, set()).add(package)
        installed_relations = (depends, providers)
    depends, providers = installed_relations
    names, todo = set(), list(packages)
    while todo:
        package = todo.pop()
        if package in names:
            continue
        names.add(package)
        for relation in depends.get(package, "").split(","):
            for alternative in relation.split("|"):
                name = alternative.strip().split(" ")[0].split(":")[0]
                todo += sorted(providers.get(name, ()))
    return names


owner_cache = {}


def owners(paths):
    """Each path's package (dpkg -S), also through /usr-merged and linked names."""
    todo = [p for p in paths if p not in owner_cache]
    candidates = {}
    for path in todo:
        names, seen = [], path
        for _ in range(10):
            names.append(seen)
            if seen.startswith("/usr/"):
                names.append(seen[4:])
            elif seen.startswith(("/bin/", "/sbin/", "/lib")):
                names.append("/usr" + seen)
            if not os.path.islink(seen):
                break
            seen = os.path.normpath(os.path.join(os.path.dirname(seen), os.readlink(seen)))
        names.append(os.path.realpath(path))
        candidates[path] = names
    every = sorted({n for names in candidates.values() for n in names})
    found = {}
    for start in range(0, len(every), 500):
        out = sh("dpkg-query", "-S", *every[start:start + 500])
        for line in out.splitlines():
            if ": " not in line or line.startswith("diversion "):
                continue
            package_list, path = line.split(": ", 1)
            found.setdefault(path, package_list.split(",")[0].strip().split(":")[0])
    for path, names in candidates.items():
        owner_cache[path] = next((found[n] for n in names if n in found), None)
    return {p: owner_cache[p] for p in paths}


def which(program):
    if program.startswith("/"):
        return program if os.access(program, os.X_OK) else None
    for directory in FRESH_PATH.split(":"):
        path = os.path.join(directory, program)
        if os.path.isfile(path) and os.access(path, os.X_OK):
            return path
    return None


# ---------------------------------------------------------------------------------------------
# Entry points and what they run


def ensure_lists(text, lists):
    """The packages that a script's ensure_packages (and use_programs) calls install, and the
    names of the lists they come from."""
    packages, named = [], []
    body = re.sub(r"(^|\s)#[^\n]*", "", text)
    for match in re.finditer(r"\b(ensure_packages|use_programs)\b([^\n]*)", body):
        if re.match(r"\s*\(\)", match.group(2)):
            continue  # its definition
        if match.group(1) == "use_programs":
            packages += lists["BUILD_PACKAGES"]
            named.append("BUILD_PACKAGES")
            continue
        for word in match.group(2).split():
            array = re.fullmatch(r'"?\$\{([A-Z_]+)\[@\]\}"?', word)
            if array:
                packages += lists.get(array.group(1), [])
                named.append(array.group(1))
            elif re.fullmatch(r"[a-z0-9][a-z0-9.+-]+", word):
                packages.append(word)
                named.append(word)
    return packages, named


def names_ours(shape, name):
    """Whether a shell word (expansions as "*") names the file of ours called name."""
    if name in ("test", "run", "benchmark"):
        return shape in ("./" + name, "../" + name) or shape.endswith("*/" + name)
    return shape == name or shape.endswith("/" + name)


def main():
    os.chdir(ROOT)
    lists = setup_lists()
    installed, base = installed_packages()
    shell_files = sorted({p for g in SHELL_GLOBS for p in ROOT.glob(g) if p.is_file()})
    python_files = sorted({p for g in PYTHON_GLOBS for p in ROOT.glob(g)})
    texts = {p: p.read_text(encoding="utf-8") for p in shell_files + python_files}
    functions = set()
    for path in shell_files:
        functions |= shell_functions(texts[path])
    ours = {p.name: p for p in shell_files + python_files}

    # What each file uses, and what it runs of ours: scripts by the words that name them, Python
    # files by name, and the sources of the programs that ./test and ./benchmark build and run.
    uses = {}  # file -> (programs, python sources)
    runs = {}
    for path in shell_files:
        use = ShellUse(functions)
        use.parse(texts[path])
        uses[path] = ([p for p in use.programs if p[0] not in use.optional], use.python)
        runs[path] = {target for name, target in ours.items() if target != path and any(
            names_ours(shape, name) for shape in use.words)}
    for path in python_files:
        uses[path] = ([], [(texts[path], 1)])
        # A module of ours beside it runs where it runs.
        runs[path] = {path.parent / f"{name.split('.')[0]}.py"
                      for name in python_imports(texts[path], rel(path))[0]} & set(python_files)
    for directory, owner in CXX_OWNERS.items():
        owner = ROOT / owner
        for source in sorted((ROOT / directory).glob("*.cpp")) + sorted(
                (ROOT / directory).glob("*.h")):
            text = source.read_text(encoding="utf-8")
            # A script of ours that it starts is looked at as a file of its own (below).
            uses[source] = ([p for p in cxx_programs(text) if p[0] not in ours], [])
            runs[owner].add(source)
            runs[source] = {ours[name] for name in re.findall(r'"([\w.-]+\.(?:sh|py))"', text)
                            if name in ours}
        cmake = ROOT / directory / "CMakeLists.txt"
        if cmake.exists():
            # By name, or by the name without its ending (foreach(script IN ITEMS a b) ... .py).
            cmake_text = cmake.read_text(encoding="utf-8")
            for name, target in ours.items():
                stem = name.rsplit(".", 1)[0]
                if target.parent == ROOT / directory and re.search(
                        r"(^|[^\w.-])(" + re.escape(name) + "|" + re.escape(stem) + r")\b",
                        cmake_text):
                    runs[owner].add(target)

    # Every file is looked at with the packages of the scripts that run it, each of them having
    # installed its own: one chain from each entry point (a script that installs something, or
    # that nothing runs) to the file.
    contexts = {}  # file -> [(chain, packages, list names)]

    def visit(path, chain, packages, named):
        own, own_named = ensure_lists(texts.get(path, ""), lists)
        packages, named = packages | set(own), named + [n for n in own_named if n not in named]
        chain = chain + [path]
        contexts.setdefault(path, []).append((chain, packages, named))
        for target in sorted(runs.get(path, ())):
            if target not in chain:
                visit(target, chain, packages, named)

    called = {t for targets in runs.values() for t in targets}
    for path in shell_files:
        if path not in called or ensure_lists(texts[path], lists)[0]:
            visit(path, [], set(), [])

    reported = {}
    checked_entries, skipped_entries = set(), {}
    seen_programs, seen_modules, details = set(), set(), set()

    def report(where, what, chain, named, problem):
        lists_text = ", ".join(named) if named else "nothing"
        reported.setdefault((where, what), f"{where}: {what} {problem}; run by "
                            f"{' → '.join(rel(p) for p in chain)}, which installs "
                            f"{lists_text}")

    for path, (programs, python_sources) in sorted(uses.items()):
        # The shortest way to a file first: that is the one a report names.
        for chain, packages, named in sorted(contexts.get(path, []), key=lambda c: len(c[0])):
            entry = rel(chain[0])
            missing_here = sorted(p for p in packages if p not in installed)
            if missing_here:
                skipped_entries.setdefault(entry, missing_here)
                continue
            checked_entries.add(entry)
            allowed = closure(sorted(packages)) | base

            def judge(where, what, package):
                details.add(f"{where}: {what} from {package or 'no package'} for {entry}")
                if package is None:
                    report(where, what, chain, named, "belongs to no Debian package (a fresh "
                           "machine does not have it)")
                elif package not in allowed:
                    report(where, what, chain, named, f"comes from {package}, which is not on "
                           "the lists: add it to the list of the script that needs it in "
                           "scripts/setup.sh")

            found = {}
            for program, line in programs:
                where = f"{rel(path)}:{line}"
                location = which(program)
                if location is None:
                    report(where, f"program {program}", chain, named,
                           f"is not on a fresh machine's PATH ({FRESH_PATH}) here")
                    continue
                found.setdefault(location, []).append((where, program))
            for location, package in owners(list(found)).items():
                for where, program in found[location]:
                    seen_programs.add(location)
                    judge(where, f"program {program} ({location})", package)
            for source, line in python_sources:
                where = f"{rel(path)}:{line}"
                modules, typelibs = python_imports(source, where)
                # Modules of ours beside the file are looked at as files of their own.
                modules = [m for m in modules if not (path.parent / f"{m.split('.')[0]}.py").exists()]
                if not modules and not typelibs:
                    continue
                failed, files = load_modules(sorted(set(modules)), typelibs)
                for name, error in sorted(failed.items()):
                    report(where, f"Python module {name}", chain, named,
                           f"cannot be imported by Debian's python3 ({error})")
                by_package = {}
                for file, package in sorted(owners(files).items()):
                    seen_modules.add(file)
                    by_package.setdefault(package, []).append(file)
                for package, package_files in by_package.items():
                    more = len(package_files) - 1
                    judge(where, f"Python module {package_files[0]}"
                          + (f" (and {more} more of its package)" if more else ""), package)

    if VERBOSE:
        print("\n".join(sorted(details)))
    for entry, missing in sorted(skipped_entries.items()):
        if entry not in checked_entries:
            print(f"not checked: {entry}, whose packages are not all installed here "
                  f"({' '.join(missing)})")
    if reported:
        print("\n".join(reported.values()), file=sys.stderr)
        print(f"check-dependencies.py: {len(reported)} programs or modules from packages that "
              "the scripts do not install", file=sys.stderr)
        return 1
    print(f"{len(seen_programs)} programs and {len(seen_modules)} Python module files, used by "
          f"{len(uses)} files run from {len(checked_entries)} entry points: each comes from a "
          "package that the script running it installs.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
