"""The random sessions that sessions.py runs, one concern a module:

  generator  the actions of a session, made from a seed, and as people read them
  runner     one session run against the program, each step judged against the model
  shrinker   the smallest session that still diverges in the same way
  report     a divergence shrunk, saved for replay and printed

They stand on the e2e harness and the model (model.py); sessions.py, which
puts both on the path, is the command.
"""
