"""Stand-ins for the outside world that tests script: peers on the loopback interface."""
