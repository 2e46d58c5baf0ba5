#!/usr/bin/env python3
"""The layer checker's rules for the state: no topic includes the composition above it, no circles, and every
include runs down the order of its folders that ARCHITECTURE.md lists."""
import runpy
import sys
import tempfile
import unittest
from pathlib import Path
from types import SimpleNamespace

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "check-layers.py"
# The checker is a script, not a package: its functions are read from a run of it under another name.
check_layers = SimpleNamespace(**runpy.run_path(str(SCRIPT), run_name="check_layers"))


class StateTopicRule(unittest.TestCase):
    def tree(self, files):
        root = Path(tempfile.mkdtemp())
        for name, text in files.items():
            path = root / "src" / "state" / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        return root

    def test_a_topic_that_includes_the_composition_is_named_by_file_and_line(self):
        root = self.tree({
            "chatlist/ChatListState.cpp": '#include "state/chatlist/ChatListState.h"\n\n#include "state/AppState.h"\n',
            "navigation/NavigationState.h": '#pragma once\n#include "AppState.h"\n',
            "LiveEventHandlers.cpp": '#include "state/AppState.h"\n',
        })
        self.assertEqual(check_layers.state_topic_errors(root), [
            "src/state/LiveEventHandlers.cpp:1: a state topic includes the composition (AppState.h)",
            "src/state/chatlist/ChatListState.cpp:3: a state topic includes the composition (AppState.h)",
            "src/state/navigation/NavigationState.h:2: a state topic includes the composition (AppState.h)",
        ])

    def test_the_composition_and_topics_below_it_pass(self):
        root = self.tree({
            "AppState.cpp": '#include "state/AppState.h"\n#include "state/chatlist/ChatListState.h"\n',
            "AppStateSession.cpp": '#include "state/AppState.h"\n',
            "chatlist/ChatListState.cpp": '#include "state/chatlist/ChatStore.h"\n// "state/AppState.h" in a comment\n',
            "composer/ComposerState.cpp": '#include "state/chatlist/ChatListState.h"\n#include "state/AppStateFixture.h"\n',
        })
        self.assertEqual(check_layers.state_topic_errors(root), [])

    def test_topics_that_include_each_other_in_a_loop_are_a_circle(self):
        root = self.tree({
            "chatlist/ChatStore.h": '#pragma once\n#include "state/StateContext.h"\n',
            "StateContext.h": "#pragma once\n",
            "messages/HistoryState.h": '#pragma once\n#include "state/chatlist/ChatStore.h"\n',
            "messages/HistoryState.cpp": '#include "state/messages/HistoryState.h"\n#include "state/composer/ComposerState.h"\n',
            "composer/ComposerState.h": '#pragma once\n#include "state/chatlist/ChatListState.h"\n',
            "chatlist/ChatListState.h": "#pragma once\n",
            "chatlist/ChatListState.cpp": '#include "state/chatlist/ChatListState.h"\n#include "state/messages/HistoryState.h"\n',
        })
        self.assertEqual(check_layers.state_include_circles(root), [
            "src/state: chatlist/ChatListState, composer/ComposerState, messages/HistoryState include each other in a circle",
        ])
        (root / "src" / "state" / "messages" / "HistoryState.cpp").write_text('#include "state/messages/HistoryState.h"\n')
        self.assertEqual(check_layers.state_include_circles(root), [])

    def test_the_tree_as_it_stands_passes(self):
        root = SCRIPT.parents[1]
        self.assertEqual(check_layers.state_topic_errors(root), [])
        self.assertEqual(check_layers.state_include_circles(root), [])
        self.assertEqual(check_layers.state_order_errors(root), ([], 0))


ORDER = """# Architecture

<!-- state folders: scripts/check-layers.py -->

    context        →
    stores/        → context
    chatlist/      → stores, context
    composer/      → chatlist, stores, context
    composition    → composer, chatlist, stores, context

<!-- end of state folders -->
"""


class StateFolderOrder(unittest.TestCase):
    def tree(self, files, order=ORDER):
        root = Path(tempfile.mkdtemp())
        (root / "ARCHITECTURE.md").write_text(order)
        for name, text in files.items():
            path = root / "src" / "state" / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        return root

    def test_includes_down_the_order_pass(self):
        root = self.tree({
            "StateContext.h": "#pragma once\n",
            "AppState.cpp": '#include "state/composer/ComposerState.h"\n#include "state/StateContext.h"\n',
            "stores/ChatStore.h": '#pragma once\n#include "state/StateContext.h"\n#include "models/Chat.h"\n',
            "chatlist/ChatListState.cpp": '#include "state/stores/ChatStore.h"\n#include "ChatListState.h"\n',
            "chatlist/ChatListState.h": "#pragma once\n",
            "composer/ComposerState.h": '#pragma once\n#include "state/chatlist/ChatListState.h"\n',
        })
        self.assertEqual(check_layers.state_order_errors(root), ([], 0))

    def test_an_include_up_or_sideways_is_refused_by_file_and_line(self):
        # Up by its full name, up by a bare name (every folder is on the include path), up by a relative path,
        # and the context reaching a store.
        root = self.tree({
            "StateContext.h": '#pragma once\n#include "state/stores/ChatStore.h"\n',
            "stores/ChatStore.h": "#pragma once\n",
            "stores/ChatStore.cpp": '#include "state/stores/ChatStore.h"\n#include "state/chatlist/ChatListState.h"\n',
            "chatlist/ChatListState.h": "#pragma once\n",
            "chatlist/ChatListState.cpp": '#include "ComposerState.h"\n\n#include "../composer/ComposerState.h"\n',
            "composer/ComposerState.h": "#pragma once\n",
        })
        self.assertEqual(check_layers.state_order_errors(root), ([
            'src/state/StateContext.h:2: the state\'s context includes "state/stores/ChatStore.h" of stores, '
            "which ARCHITECTURE.md does not list under it",
            'src/state/chatlist/ChatListState.cpp:1: the state\'s chatlist includes "ComposerState.h" of composer, '
            "which ARCHITECTURE.md does not list under it",
            'src/state/chatlist/ChatListState.cpp:3: the state\'s chatlist includes "../composer/ComposerState.h" of '
            "composer, which ARCHITECTURE.md does not list under it",
            'src/state/stores/ChatStore.cpp:2: the state\'s stores includes "state/chatlist/ChatListState.h" of '
            "chatlist, which ARCHITECTURE.md does not list under it",
        ], 4))

    def test_a_folder_left_out_or_a_line_naming_one_above_fails(self):
        root = self.tree({"media/PlaybackState.h": "#pragma once\n"},
                         ORDER.replace("    chatlist/      → stores, context", "    chatlist/      → composer, stores"))
        errors, wrong = check_layers.state_order_errors(root)
        self.assertEqual(errors, [
            "ARCHITECTURE.md: the state's chatlist may use composer, which is not listed below it",
            "src/state/media/: not in ARCHITECTURE.md's list of the state's folders",
        ])
        (root / "ARCHITECTURE.md").write_text("# Architecture\n")
        self.assertEqual(check_layers.state_order_errors(root)[0], [
            "ARCHITECTURE.md: no list of the state's folders (<!-- state folders: scripts/check-layers.py -->)",
        ])


if __name__ == "__main__":
    sys.exit(unittest.main())
