#!/usr/bin/env python3
"""The floors check on small trees: a kit, two runtime libraries, the shell and a test."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), 'LayeringCheck.py')

# The tree every case starts from, which keeps to the floors: High links and includes Low, Low
# includes the kit it links, the shell reaches Low through High, the test links High.
BASE_FILES = {
    'Platform/Kit/Kit.h': '#pragma once\n',
    'Platform/Kit/Kit.cpp': '#include "Platform/Kit/Kit.h"\n',
    'Runtime/Low/Low.h': '#pragma once\n\n#include "Platform/Kit/Kit.h"\n',
    'Runtime/Low/Low.cpp': '#include "Runtime/Low/Low.h"\n',
    'Runtime/Low/Tests/LowTests.cpp': '#include "Runtime/Low/Low.h"\n',
    'Runtime/High/High.h': '#pragma once\n\n#include "Runtime/Low/Low.h"\n',
    'Runtime/High/High.cpp': '#include "Runtime/High/High.h"\n#include <vector>\n#include "Generated.inc"\n',
    'Runtime/High/Tests/HighTestSupport.h': '#pragma once\n',
    'Classes/Shell.cpp': '#include "Runtime/High/High.h"\n#include "Runtime/Low/Low.h"\n',
}
BASE_LINKS = {'Kit': [], 'Low': ['Kit'], 'High': ['Low', 'Kit'], 'Shell': ['High'], 'LowTests': ['Low']}


def write_tree(root, files, links, order, nested):
    for path, text in files.items():
        os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(root, path), 'w', encoding='utf-8') as file:
            file.write(text)
    libraries = {
        'Kit': ('Platform/Kit', ['Kit.cpp']),
        'Low': ('Runtime/Low', ['Low.cpp']),
        'High': ('Runtime/High', ['High.cpp']),
        'Shell': ('', ['Classes/Shell.cpp']),
    }
    libraries.update(nested)
    lines = ['order\t' + ';'.join(order)]
    for name, (folder, sources) in libraries.items():
        source_dir = os.path.join(root, folder or '.')
        public = ';'.join(links[name])
        lines.append('\t'.join(['library', name, os.path.join(root, folder) if folder else '', source_dir,
                                ';'.join(sources), ';'.join(links[name]), public]))
    lines.append('\t'.join(['executable', 'LowTests', '', os.path.join(root, 'Runtime/Low'),
                            'Tests/LowTests.cpp', ';'.join(links['LowTests']), '']))
    manifest = os.path.join(root, 'LayeringManifest.txt')
    with open(manifest, 'w', encoding='utf-8') as file:
        file.write('\n'.join(lines) + '\n')
    return manifest


def run_check(files=None, links=None, order=('Low', 'High'), nested=None):
    tree_files = dict(BASE_FILES, **(files or {}))
    tree_links = dict(BASE_LINKS, **(links or {}))
    with tempfile.TemporaryDirectory() as root:
        manifest = write_tree(root, tree_files, tree_links, order, nested or {})
        result = subprocess.run([sys.executable, CHECK, root, manifest], capture_output=True, text=True, check=False)
    return result.returncode, result.stdout


# A library nested in High's folder that includes and links High.
NESTED_FILES = {'Runtime/High/Nested/Nested.cpp': '#include "Runtime/High/High.h"\n'}
NESTED_LIBRARY = {'Nested': ('Runtime/High/Nested', ['Nested.cpp'])}
NESTED_LINKS = {'Nested': ['High']}

STARTUP_COPY = '#pragma once\n\ninline void Start()\n{\n    Object::InitializeAllClasses();\n    Object::CallInitializeClass();\n}\n'


class LayeringCheckTests(unittest.TestCase):
    def test_a_tree_that_keeps_to_the_floors_passes(self):
        code, output = run_check()
        self.assertEqual(code, 0, output)
        self.assertIn('every include and link keeps to the floors', output)

    def test_each_fault_fails_naming_its_file_and_line(self):
        cases = [
            ('an upward include planted in a lower library',
             {'Runtime/Low/Low.h': '#pragma once\n\n#include "Platform/Kit/Kit.h"\n#include "Runtime/High/High.h"\n'}, {}, ('Low', 'High'),
             'Runtime/Low/Low.h:4: Low includes Runtime/High/High.h of the higher library High'),
            ('a platform kit including the runtime',
             {'Platform/Kit/Kit.cpp': '#include "Platform/Kit/Kit.h"\n#include "Runtime/Low/Low.h"\n'}, {}, ('Low', 'High'),
             'Platform/Kit/Kit.cpp:2: Kit includes Runtime/Low/Low.h of the higher library Low'),
            ('a runtime library including the shell',
             {'Runtime/High/High.cpp': '#include "Classes/Shell.h"\n', 'Classes/Shell.h': '#pragma once\n'}, {}, ('Low', 'High'),
             'Runtime/High/High.cpp:1: High includes Classes/Shell.h of the higher library Shell'),
            ('an include of a lower library linked only through another',
             {'Runtime/High/High.cpp': '#include "Runtime/High/High.h"\n#include "Platform/Kit/Kit.h"\n'}, {'High': ['Low']}, ('Low', 'High'),
             'Runtime/High/High.cpp:2: High includes Platform/Kit/Kit.h of Kit, which it does not link'),
            ('a test including a library it does not link',
             {'Runtime/Low/Tests/LowTests.cpp': '#include "Runtime/Low/Low.h"\n\n#include "Runtime/High/High.h"\n'}, {}, ('Low', 'High'),
             'Runtime/Low/Tests/LowTests.cpp:3: LowTests includes Runtime/High/High.h of High, which it does not link'),
            ('a link to a higher library',
             {}, {'Low': ['Kit', 'High']}, ('Low', 'High'),
             'Runtime/Low: Low links the higher library High'),
            ('libraries listed out of order',
             {}, {}, ('High', 'Low'),
             'Runtime/High: High links the higher library Low'),
            ('a listed library that does not exist',
             {}, {}, ('Low', 'Middle', 'High'),
             'Runtime/CMakeLists.txt: Middle is listed but builds no library'),
            ('a test main that lists its registrations',
             {'Runtime/High/Tests/TestMain.cpp': 'int main()\n{\n    RegisterHighScriptingBindings();\n}\n'}, {}, ('Low', 'High'),
             'Runtime/High/Tests/TestMain.cpp:3: a test binary lists its registrations'),
            ('a test header that copies the start-up order',
             {'Runtime/High/Tests/HighEngine.h': STARTUP_COPY}, {}, ('Low', 'High'),
             'Runtime/High/Tests/HighEngine.h: a test binary copies the start-up order'),
        ]
        for name, files, links, order, expected in cases:
            with self.subTest(name):
                code, output = run_check(files, links, order)
                self.assertEqual(code, 1, output)
                self.assertIn(expected, output)

    def test_a_nested_library_takes_its_place_on_the_floor_list_like_any_other(self):
        code, output = run_check(NESTED_FILES, NESTED_LINKS, ('Low', 'High', 'Nested'), NESTED_LIBRARY)
        self.assertEqual(code, 0, output)
        code, output = run_check(NESTED_FILES, NESTED_LINKS, ('Low', 'Nested', 'High'), NESTED_LIBRARY)
        self.assertEqual(code, 1, output)
        self.assertIn('Runtime/High/Nested: Nested links the higher library High', output)

    def test_a_runtime_library_missing_from_the_floor_list_fails(self):
        code, output = run_check(NESTED_FILES, NESTED_LINKS, ('Low', 'High'), NESTED_LIBRARY)
        self.assertEqual(code, 1, output)
        self.assertIn('Runtime/High/Nested: the runtime library Nested is missing from the floor list of Runtime/CMakeLists.txt', output)

    def test_test_support_and_files_outside_the_tree_are_not_checked(self):
        code, output = run_check({
            'Runtime/Low/Low.cpp': '#include "Runtime/Low/Low.h"\n#include "Runtime/High/Tests/HighTestSupport.h"\n',
        })
        self.assertEqual(code, 0, output)

    def test_the_shared_test_engine_and_test_bodies_may_start_the_engine(self):
        code, output = run_check({
            'Runtime/ObjectModel/Tests/TestEngineClasses.h': STARTUP_COPY,
            'Runtime/Serialization/Tests/TestEngine.h': STARTUP_COPY,
            'Runtime/Low/Tests/TestMain.cpp': 'int main()\n{\n    StartTestEngine(&InstallClasses, {&RegisterLow});\n}\n',
            'Runtime/High/Tests/BindingTests.cpp': 'void Case()\n{\n    RegisterHighScriptingBindings();\n}\n',
        })
        self.assertEqual(code, 0, output)


if __name__ == '__main__':
    unittest.main()
