#!/usr/bin/env python3
"""Checks the libraries' floors against what their sources include.

usage: LayeringCheck.py <source root> <manifest>

The manifest is the one CMake writes (cmake/ZolvaLayering.cmake): every library and executable with
its folder, sources and links. The check fails, naming the file and line, on
- an include from a lower floor into a higher one, or a link to a higher floor: the platform kits
  are the lowest floor, the runtime libraries stand above them in the order Runtime/CMakeLists.txt
  lists them, and the shell, the tools and the game stand above the runtime;
- a runtime library missing from that list, nested in another's folder or not;
- an include of a library that the including runtime or platform library does not link itself,
  or that the including top-floor library or executable neither links (directly or through the
  public links of what it links) nor compiles.
A library's files are those under its folder, outside Tests/, Benchmarks/ and Fuzz/ folders and
outside the folder of a library nested in it; an executable's files are its own sources. Includes of
test support, of generated files and of system headers are not checked.

It also fails on a test main or test header, other than the shared test engine, that lists
script-binding registrations or copies the class start-up order: test binaries start through the
shared engine, giving it the registration entries of the libraries they stand on.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = ('.cpp', '.c', '.h', '.hpp', '.inc')
TEST_FOLDERS = ('Tests', 'Benchmarks', 'Fuzz')
PLATFORM_FLOOR, RUNTIME_FLOOR, TOP_FLOOR = 0, 1, 2

# The class start-up order, on the object model's floor so that its own tests start through it,
# and the engine start-up above it that adds the loaders, the modules and the script bindings.
SHARED_TEST_ENGINE = ('Runtime/ObjectModel/Tests/TestEngineClasses.h', 'Runtime/Serialization/Tests/TestEngine.h')
SOURCE_TOPS = ('Classes', 'Game', 'Platform', 'Runtime', 'Tools')
TEST_MAIN = re.compile(r'^int main\(', re.MULTILINE)
REGISTRATION_CALL = re.compile(r'^\s*Register\w*Bindings\(\);')
# Two steps of the start-up order that only a start-up calls, both in one file.
STARTUP_ORDER = (re.compile(r'\bObject::InitializeAllClasses\(\);'), re.compile(r'\bObject::CallInitializeClass\(\);'))


def link_names(text):
    """The target names of a link list; private links ($<LINK_ONLY:X>) only when asked."""
    names = []
    for entry in filter(None, text.split(';')):
        private = entry.startswith('$<LINK_ONLY:')
        names.append((re.split(r'[<>:,$]', entry.rstrip('>'))[-1], private))
    return names


def read_manifest(path):
    order, libraries, executables = [], {}, {}
    with open(path, encoding='utf-8') as manifest:
        for line in manifest:
            fields = line.rstrip('\n').split('\t')
            if fields[0] == 'order':
                order = [name for name in fields[1].split(';') if name]
                continue
            kind, name, folder, source_dir, sources, links, interface = fields
            sources = [os.path.normpath(os.path.join(source_dir, source))
                       for source in sources.split(';') if source and '$<' not in source]
            entry = {
                'sources': sources,
                'links': [link for link, _ in link_names(links)],
                'public': [link for link, private in link_names(interface) if not private],
            }
            if kind == 'library':
                entry['folder'] = os.path.normpath(folder) if folder else \
                    os.path.commonpath([os.path.dirname(source) for source in sources])
                libraries[name] = entry
            else:
                executables[name] = entry
    return order, libraries, executables


class Layout:
    def __init__(self, root, order, libraries):
        self.root = os.path.abspath(root)
        self.order = order
        self.libraries = libraries
        # Longest folders first, so that a library nested in another's folder owns its files.
        self.folders = sorted(((info['folder'], name) for name, info in libraries.items()),
                              key=lambda item: len(item[0]), reverse=True)

    def owner(self, path):
        """The library a file belongs to; None for test support and files of no library."""
        for folder, name in self.folders:
            if path.startswith(folder + os.sep):
                inner = os.path.relpath(path, folder).split(os.sep)[:-1]
                return None if any(part in TEST_FOLDERS for part in inner) else name
        return None

    def floor(self, name):
        top = os.path.relpath(self.libraries[name]['folder'], self.root).split(os.sep)[0]
        if top == 'Platform':
            return (PLATFORM_FLOOR, 0)
        if top == 'Runtime':
            # A runtime library missing from the order (a fault of its own) stands above all that
            # are listed.
            return (RUNTIME_FLOOR, self.order.index(name) if name in self.order else len(self.order))
        return (TOP_FLOOR, 0)

    def is_higher(self, name, other):
        mine, theirs = self.floor(name), self.floor(other)
        if mine[0] != theirs[0]:
            return theirs[0] > mine[0]
        return mine[0] == RUNTIME_FLOOR and theirs[1] > mine[1]

    def reachable(self, links):
        """The libraries of ours that links name, with the public links of each, transitively."""
        seen = set()
        pending = [link for link in links if link in self.libraries]
        while pending:
            name = pending.pop()
            if name not in seen:
                seen.add(name)
                pending.extend(link for link in self.libraries[name]['public'] if link in self.libraries)
        return seen

    def relative(self, path):
        return os.path.relpath(path, self.root)


def library_files(layout, name):
    for directory, subdirectories, files in os.walk(layout.libraries[name]['folder']):
        subdirectories[:] = sorted(d for d in subdirectories if d not in TEST_FOLDERS)
        for file in sorted(files):
            path = os.path.join(directory, file)
            if file.endswith(SOURCE_SUFFIXES) and layout.owner(path) == name:
                yield path


def check_includes(layout, name, files, reachable, problems):
    is_library = name in layout.libraries
    for path in files:
        with open(path, encoding='utf-8', errors='replace') as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                included = os.path.normpath(os.path.join(layout.root, match.group(1)))
                owner = layout.owner(included) if os.path.isfile(included) else None
                if owner is None or owner == name:
                    continue
                where = '%s:%d' % (layout.relative(path), number)
                if is_library and layout.is_higher(name, owner):
                    problems.append('%s: %s includes %s of the higher library %s' % (where, name, match.group(1), owner))
                elif owner not in reachable:
                    problems.append('%s: %s includes %s of %s, which it does not link' % (where, name, match.group(1), owner))


def test_startup_files(root):
    """The test headers and test mains of the tree, as paths relative to root with / separators."""
    for top in SOURCE_TOPS:
        for directory, subdirectories, files in os.walk(os.path.join(root, top)):
            subdirectories.sort()
            if 'Tests' not in os.path.relpath(directory, root).split(os.sep):
                continue
            for file in sorted(files):
                if file.endswith(('.h', '.cpp')):
                    yield os.path.relpath(os.path.join(directory, file), root).replace(os.sep, '/')


def check_test_startups(root, problems):
    shared = ' or '.join(SHARED_TEST_ENGINE)
    for relative in test_startup_files(root):
        if relative in SHARED_TEST_ENGINE:
            continue
        with open(os.path.join(root, relative), encoding='utf-8', errors='replace') as source:
            text = source.read()
        if relative.endswith('.cpp') and not TEST_MAIN.search(text):
            continue
        listed = next((number for number, line in enumerate(text.split('\n'), 1) if REGISTRATION_CALL.match(line)), None)
        if listed is not None:
            problems.append('%s:%d: a test binary lists its registrations; it starts through %s' % (relative, listed, shared))
        elif all(step.search(text) for step in STARTUP_ORDER):
            problems.append('%s: a test binary copies the start-up order; it starts through %s' % (relative, shared))


def check(root, manifest):
    order, libraries, executables = read_manifest(manifest)
    layout = Layout(root, order, libraries)
    problems = []
    for name in order:
        if name not in libraries:
            problems.append('Runtime/CMakeLists.txt: %s is listed but builds no library' % name)
    for name in sorted(libraries):
        folder = layout.relative(libraries[name]['folder'])
        if layout.floor(name)[0] == RUNTIME_FLOOR and name not in order:
            problems.append('%s: the runtime library %s is missing from the floor list of Runtime/CMakeLists.txt' % (folder, name))
        for link in libraries[name]['links']:
            if link in libraries and layout.is_higher(name, link):
                problems.append('%s: %s links the higher library %s' % (folder, name, link))
        # A runtime or platform library states its floors: it links each library it includes
        # itself. Nothing stands on the top floor, whose libraries reach what their links pass on.
        if layout.floor(name)[0] == TOP_FLOOR:
            declared = layout.reachable(libraries[name]['links'])
        else:
            declared = set(libraries[name]['links'])
        check_includes(layout, name, library_files(layout, name), declared, problems)
    for name in sorted(executables):
        sources = [source for source in executables[name]['sources']
                   if source.endswith(SOURCE_SUFFIXES) and os.path.isfile(source)]
        # A test or tool reaches what its links pass on, and the libraries whose sources it
        # compiles itself; those sources are checked as their library's.
        compiled = set(filter(None, (layout.owner(source) for source in sources)))
        reachable = layout.reachable(executables[name]['links']) | compiled
        own = [source for source in sources if layout.owner(source) is None]
        check_includes(layout, name, own, reachable, problems)
    check_test_startups(layout.root, problems)
    return problems


def main(arguments):
    if len(arguments) != 3:
        print(__doc__.strip().split('\n\n')[1], file=sys.stderr)
        return 2
    problems = check(arguments[1], arguments[2])
    for problem in problems:
        print(problem)
    if problems:
        print('%d layering problem(s)' % len(problems))
        return 1
    print('layering: every include and link keeps to the floors')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
