"""The end-to-end scenarios. Each module registers its scenarios with
@scenario; e2e_test.py runs them in registration order (the ones without a
registered control last, so the prefix is switched only once)."""

SCENARIOS = []


def scenario(name, needs_player=True):
    def register(function):
        SCENARIOS.append((name, function, needs_player))
        return function
    return register


def all_scenarios():
    from . import harness_selftest, manifest, playing, show_commands, failures, trailers, working_folder  # noqa: F401
    from . import temp_names, signed_books, drops  # noqa: F401
    from . import web_site  # noqa: F401
    from . import web_player, web_movies, notice, old_books, bundles, no_flash  # noqa: F401
    return SCENARIOS
